/*
 * Persists firmware versions by overlaying a small JSON object onto the cards when they are loaded
 * and rewriting it after an update. Both directions parse the file through one tolerant reader, so
 * a damaged file counts as an empty one. Nothing is cached between calls: storing a version
 * rereads the file, changes one entry and swaps the new text in by a rename. Read and write
 * failures go to standard error, not to the caller.
 */
#include "firmware_state_file.h"

#include "known_attributes.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>

namespace qvsim {

namespace {

// Loading and storing share this key, so both must format it alike; a change here would orphan
// entries already in the file.
std::string locationText(const CabledPcieCard& card)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02x:%02x.%x", card.bus, card.device, card.function);
    return text;
}

// What the file keeps; empty when it does not exist, and when it cannot be read (with the
// reason on standard error).
std::map<std::string, std::string> readKept(const std::filesystem::path& path)
{
    std::map<std::string, std::string> kept;
    std::error_code missing;
    if (!std::filesystem::exists(path, missing)) return kept;
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    try {
        const nlohmann::json json = nlohmann::json::parse(text.str());
        if (!json.is_object()) throw std::runtime_error("not a JSON object");
        for (const auto& [location, version] : json.items()) {
            if (!version.is_string())
                throw std::runtime_error("the version of " + location + " is not a text");
            kept[location] = version.get<std::string>();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qvkylsim: firmware state ignored: %s: %s\n", path.string().c_str(),
                     error.what());
        // Entries accepted before the bad one are dropped too, so a partly valid file has no
        // partial effect.
        kept.clear();
    }
    return kept;
}

} // namespace

void FirmwareStateFile::applyTo(std::vector<CabledPcieCard>& cards) const
{
    const std::map<std::string, std::string> kept = readKept(m_path);
    for (CabledPcieCard& card : cards)
        if (const auto found = kept.find(locationText(card)); found != kept.end())
            card.texts[kCardAttrFirmwareVersion] = found->second;
}

void FirmwareStateFile::keep(const CabledPcieCard& card) const
{
    const auto version = card.texts.find(kCardAttrFirmwareVersion);
    if (version == card.texts.end()) return;
    std::map<std::string, std::string> kept = readKept(m_path);
    kept[locationText(card)] = version->second;
    std::filesystem::path temporary = m_path;
    temporary += ".new";
    {
        // The inner block closes the stream before the rename, so its buffered text is flushed by
        // the time the file takes the final name.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << nlohmann::json(kept).dump(2) << '\n';
        if (!file) {
            std::fprintf(stderr, "qvkylsim: firmware state not kept: %s cannot be written\n",
                         temporary.string().c_str());
            return;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, m_path, error);
    if (error)
        std::fprintf(stderr, "qvkylsim: firmware state not kept: %s: %s\n", m_path.string().c_str(),
                     error.message().c_str());
}

} // namespace qvsim
