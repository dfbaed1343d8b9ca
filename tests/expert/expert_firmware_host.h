// What the end-to-end tests that update the built-in PCIe-KX16's firmware share: a package newer
// than the card's firmware, a token, the update as a host asks for it, and polling as a host does
// until the update has ended.
#pragma once

#include "expert_host.h"

#include "tools/kylpkg/package_writer.h"

#include <watchdog.h>

#include <qvkylcfe/qvkylcfe.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

// The built-in card runs 26.3.0f238.
inline constexpr const char* kNewerFirmware = "26.3.0f239";

// Two images for two targets of the card.
inline std::string packageNewerThanTheCard()
{
    kylpkg::tPackage package;
    package.version = kNewerFirmware;
    package.images = {{"card", 0, "1.2.3f45", std::vector<uint8_t>(1000, 0x5A)},
                      {"card", 7, "5", std::vector<uint8_t>(77, 0xA5)}};
    return kylpkg::writePackage(package);
}

// A new update token for the card; empty when none was issued.
inline std::string issueToken(IcxSysExpertFirmware& firmware)
{
    BSTR token = nullptr;
    EXPECT_EQ(firmware.BeginFirmwareUpdate(kKx16, FALSE, 0, &token), S_OK);
    const Wide text = token != nullptr ? adaptertest::takeText(token) : Wide();
    return std::string(text.begin(), text.end());
}

inline HRESULT updateCard(IcxSysExpertFirmware& firmware, const std::string& token,
                          IcxSysBinaryImage* image)
{
    const Wide wideToken = cachetest::wide(token);
    return firmware.UpdateFirmware(kKx16, wideToken.c_str(), FALSE, OLESTR(""), image);
}

// Polls the card's state as a host does until the update has ended; the state it ended in
// (kFwStateUpdating when the polls' deadline passed first). A status read that releases the
// update's thread waits for it, so the polls run under the watchdog, whose deadline is longer:
// a read that waits for a running update ends the program with the name of the wait.
inline uint32_t pollUntilTheUpdateEnds(IcxSysExpertFirmware& firmware)
{
    uint32_t state = kFwStateUpdating;
    qvtest::finishesWithin(
        [&] {
            const auto deadline = std::chrono::steady_clock::now() + qvtest::kWatchdogDeadline;
            while (std::chrono::steady_clock::now() < deadline) {
                uint32_t percent = 0;
                BSTR text = nullptr;
                EXPECT_EQ(firmware.GetFirmwareUpdateStatus(kKx16, &state, &percent, &text), S_OK);
                SysFreeString(text);
                if (state != kFwStateUpdating) break;
                std::this_thread::yield();
            }
        },
        "polling the card's update state until the end", 2 * qvtest::kWatchdogDeadline);
    return state;
}

} // namespace e2e
