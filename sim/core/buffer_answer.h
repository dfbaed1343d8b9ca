// The two ways a driver hands a list or a text to a caller's buffer: a size query (null buffer)
// answers the size, a fetch fills a buffer of the size the caller says it has. Both can show the
// misbehaviour armed through the control interface.
#pragma once

#include "call_behaviour.h"
#include "driver_call.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace qvsim {

template <typename Count> Count saturatingCount(uint64_t value)
{
    return static_cast<Count>(std::min<uint64_t>(value, std::numeric_limits<Count>::max()));
}

struct ListAnswers {
    int32_t tooSmall;       // the fetch's buffer cannot hold every entry
    int32_t sizeQueryFound; // what a size query answers when there are entries
};

// entries are what the list holds now; phantom fills the entries a growing list gains.
template <typename Entry, typename Count>
int32_t answerList(DriverCall& call, std::vector<Entry> entries, Entry* buffer, Count* count,
                   const ListAnswers& answers, Entry phantom)
{
    if (buffer == nullptr) {
        *count = saturatingCount<Count>(entries.size());
        return entries.empty() ? 0 : answers.sizeQueryFound;
    }
    const Count capacity = *count;
    const std::optional<ActiveFault> fault = call.takeFault();
    if (fault && fault->kind == Fault::SizeGrows)
        entries.resize(entries.size() + fault->amount, phantom);
    if (entries.size() > capacity) {
        *count = saturatingCount<Count>(entries.size());
        return answers.tooSmall;
    }
    std::copy(entries.begin(), entries.end(), buffer);
    *count = static_cast<Count>(entries.size());
    if (fault && fault->kind == Fault::CountExceedsBuffer)
        *count = saturatingCount<Count>(uint64_t{capacity} + fault->amount);
    return 0;
}

// A text and its NUL; tooSmall is also the answer of a size query.
template <typename Size>
int32_t answerSizedText(DriverCall& call, std::string text, char* buffer, Size* size,
                        int32_t tooSmall)
{
    if (buffer == nullptr) {
        *size = saturatingCount<Size>(uint64_t{text.size()} + 1);
        return tooSmall;
    }
    const Size capacity = *size;
    const std::optional<ActiveFault> fault = call.takeFault();
    if (fault && fault->kind == Fault::SizeGrows) text.append(fault->amount, '+');
    if (text.size() >= capacity) {
        *size = saturatingCount<Size>(uint64_t{text.size()} + 1);
        return tooSmall;
    }
    if (fault && fault->kind == Fault::TextWithoutNul) {
        // Every byte of the buffer holds text; the NUL is missing.
        std::memcpy(buffer, text.data(), text.size());
        std::memset(buffer + text.size(), '#', static_cast<std::size_t>(capacity - text.size()));
        return 0;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    *size = static_cast<Size>(text.size() + 1);
    if (fault && fault->kind == Fault::CountExceedsBuffer)
        *size = saturatingCount<Size>(uint64_t{capacity} + fault->amount);
    return 0;
}

} // namespace qvsim
