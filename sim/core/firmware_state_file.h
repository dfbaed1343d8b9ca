// The firmware versions of the cabled-PCIe cards kept in a file, so that a card keeps what an
// update gave it across processes, as a real card keeps its firmware: QVKYL_SIM_FIRMWARE_STATE
// names the file. It maps a card's PCI location (bb:dd.f, hexadecimal) to its firmware version
// text, for instance {"03:0b.2": "26.4.0f12"}.
#pragma once

#include "topology.h"

#include <filesystem>
#include <vector>

namespace qvsim {

class FirmwareStateFile {
public:
    explicit FirmwareStateFile(std::filesystem::path path) : m_path(std::move(path)) {}

    // Gives each card at a location the file names the version kept for it (its text attribute
    // 0x10000400). A missing file keeps nothing; one that cannot be read is reported once to
    // standard error and keeps nothing.
    void applyTo(std::vector<CabledPcieCard>& cards) const;

    // Keeps the card's firmware version for its location, beside what the file keeps for the
    // others; the file is replaced whole, so a reader never sees half of it.
    void keep(const CabledPcieCard& card) const;

private:
    std::filesystem::path m_path;
};

} // namespace qvsim
