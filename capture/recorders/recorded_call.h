// How every entry point of a recorder runs: it takes the real library's function of the same
// name, hands it the caller's arguments unchanged, answers what it answered, and writes the
// call's line (its arguments as passed and as they came back, and the answer). Writing never
// changes the answer: a failure to record stops recording and the call goes on.
#pragma once

#include "call_arguments.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace qvkylcap::recorder {

// The answer of a library whose real entry point cannot be had: its failure from inside.
constexpr int32_t noRealLibraryStatus(eLibrary library)
{
    constexpr int32_t kInternal[] = {-388806, -313007, -388833, -375006};
    return kInternal[static_cast<std::size_t>(library)];
}

template <std::size_t Function, typename... Arguments> constexpr bool matchesSchema()
{
    constexpr const tCallSchema& schema = kCallSchemas[Function];
    if (schema.parameterCount != sizeof...(Arguments)) return false;
    constexpr eParameter kinds[] = {Arguments::kKind..., eParameter::Scalar};
    for (std::size_t i = 0; i < sizeof...(Arguments); ++i)
        if (schema.parameters[i].kind != kinds[i]) return false;
    return true;
}

// The real library's entry point, looked up once.
template <std::size_t Function, typename Entry> Entry realEntry()
{
    static std::atomic<void*> cached{nullptr};
    void* entry = cached.load(std::memory_order_acquire);
    if (entry == nullptr) {
        constexpr const tCallSchema& schema = kCallSchemas[Function];
        entry = qvkylcap_realEntry(static_cast<uint32_t>(schema.library), schema.function.data());
        cached.store(entry, std::memory_order_release);
    }
    return reinterpret_cast<Entry>(entry);
}

// "args":{...} in the order of the schema.
template <std::size_t Function, typename... Arguments>
void appendArguments(std::string& line, bool succeeded, const Arguments&... arguments)
{
    constexpr const tCallSchema& schema = kCallSchemas[Function];
    line += "\"args\":{";
    std::size_t index = 0;
    const auto one = [&](const auto& argument) {
        if (index > 0) line += ',';
        line += '"';
        line += schema.parameters[index].name;
        line += "\":";
        argument.write(line, succeeded);
        ++index;
    };
    (one(arguments), ...);
    line += '}';
}

template <typename Result> void appendAnswer(std::string& line, eAnswer kind, Result result)
{
    line += ",\"answer\":";
    if constexpr (std::is_same_v<Result, std::nullptr_t>) {
        line += "null";
    } else if (kind == eAnswer::Text) {
        const auto* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(result));
        if (text == nullptr)
            line += "null";
        else
            appendText(line, text);
    } else {
        appendNumber(line, result);
    }
}

// Whether the call's answer is a failure of its library (descriptive answers such as "no such
// attribute" are not).
template <typename Result, typename... Arguments>
bool failed(eLibrary library, eAnswer kind, Result result, const Arguments&... arguments)
{
    if ((failedBy(arguments) || ...)) return true;
    if constexpr (std::is_same_v<Result, int32_t>) {
        return kind == eAnswer::Status && result < 0 && !isDescriptiveAnswer(library, result);
    } else {
        return false;
    }
}

template <std::size_t Function, typename Result, typename... Arguments>
void writeLine(uint64_t started, uint64_t ended, Result result, bool noLibrary,
               const Arguments&... arguments) noexcept
{
    constexpr const tCallSchema& schema = kCallSchemas[Function];
    const bool hasFailed = noLibrary || failed(schema.library, schema.answer, result, arguments...);
    try {
        std::string line;
        line.reserve(256);
        // What a failing call leaves in its output buffers is not the library's answer.
        bool succeeded = !noLibrary;
        if constexpr (std::is_same_v<Result, int32_t>) succeeded = succeeded && result >= 0;
        appendArguments<Function>(line, succeeded, arguments...);
        appendAnswer(line, schema.answer, result);
        if (noLibrary) line += ",\"recorder\":\"the real library could not be loaded\"";
        qvkylcap_writeCall(static_cast<uint32_t>(Function), started, ended, line.data(),
                           line.size(), hasFailed ? 1 : 0);
    } catch (...) {
        qvkylcap_stopRecording("memory ran out while a call was recorded");
        qvkylcap_countCall(static_cast<uint32_t>(Function), hasFailed ? 1 : 0);
    }
}

// Sets a failure in a chassis query caller's record that holds none, without touching its text.
template <typename Argument> void failRecord(const Argument& argument, int32_t code)
{
    if constexpr (std::is_same_v<Argument, StatusRecord>) {
        qverr::Status* status = argument.passed();
        if (status != nullptr && status->code >= 0) status->code = code;
    }
}

// One call of the function at Function in kCallSchemas, whose real entry point has type Entry.
template <std::size_t Function, typename Entry, typename... Arguments>
auto forward(const Arguments&... arguments)
{
    static_assert(Function < kFunctionCount, "the function is not in the schema");
    static_assert(matchesSchema<Function, Arguments...>(),
                  "the arguments differ from the function's schema");
    constexpr const tCallSchema& schema = kCallSchemas[Function];
    using Result = decltype(std::declval<Entry>()(arguments.passed()...));
    const Entry real = realEntry<Function, Entry>();
    const bool recording = qvkylcap_isRecording() != 0;
    const uint64_t started = recording ? qvkylcap_clock() : 0;
    if constexpr (std::is_void_v<Result>) {
        if (real != nullptr) real(arguments.passed()...);
        if (recording)
            writeLine<Function>(started, qvkylcap_clock(), nullptr, real == nullptr, arguments...);
        else
            qvkylcap_countCall(static_cast<uint32_t>(Function), real == nullptr ? 1 : 0);
    } else {
        Result result{};
        if (real != nullptr) {
            result = real(arguments.passed()...);
        } else if constexpr (std::is_same_v<Result, int32_t>) {
            result = noRealLibraryStatus(schema.library);
        } else {
            (failRecord(arguments, noRealLibraryStatus(schema.library)), ...);
        }
        if (recording)
            writeLine<Function>(started, qvkylcap_clock(), result, real == nullptr, arguments...);
        else
            qvkylcap_countCall(
                static_cast<uint32_t>(Function),
                real == nullptr || failed(schema.library, schema.answer, result, arguments...) ? 1
                                                                                               : 0);
        return result;
    }
}

} // namespace qvkylcap::recorder

// Forwards a call of the exported function name of this library (which the recorder defines).
#define QVKYLCAP_FORWARD(name, ...)                                                                \
    ::qvkylcap::recorder::forward<::qvkylcap::functionIndex(#name), decltype(&name)>(__VA_ARGS__)
