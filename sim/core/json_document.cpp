#include "json_document.h"

#include <utility>
#include <vector>

namespace qvsim {
namespace {

using nlohmann::json;

// Builds the value from the parser's events. nlohmann-json's own builder throws a number
// overflow as an exception without any position; this one hears every failure with its offset.
class ValueBuilder : public nlohmann::json_sax<json> {
public:
    bool null() override { return add(nullptr); }
    bool boolean(bool value) override { return add(value); }
    bool number_integer(number_integer_t value) override { return add(value); }
    bool number_unsigned(number_unsigned_t value) override { return add(value); }
    bool number_float(number_float_t value, const string_t&) override { return add(value); }
    bool string(string_t& value) override { return add(std::move(value)); }
    bool binary(binary_t& value) override { return add(json::binary(std::move(value))); }
    bool start_object(std::size_t) override { return open(json::object()); }
    bool key(string_t& key) override
    {
        m_key = std::move(key);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t position, const std::string&,
                     const json::exception& error) override
    {
        // position counts the characters read, the failing one included.
        m_failure = JsonFailure{position > 0 ? position - 1 : 0, reasonOf(error)};
        return false;
    }

    json& value() noexcept { return m_value; }
    const std::optional<JsonFailure>& failure() const noexcept { return m_failure; }

private:
    // Where the next value goes: the top, an array's end or the member of the last key.
    json* place(json value)
    {
        if (m_open.empty()) {
            m_value = std::move(value);
            return &m_value;
        }
        json& container = *m_open.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return &container.back();
        }
        json& member = container[m_key];
        member = std::move(value);
        return &member;
    }

    bool add(json value)
    {
        place(std::move(value));
        return true;
    }

    // A container stays where it was placed while it is open: nothing is added to its parent
    // until it closes.
    bool open(json container)
    {
        m_open.push_back(place(std::move(container)));
        return true;
    }

    bool close()
    {
        m_open.pop_back();
        return true;
    }

    // The message without its identifier and position, which the caller gives itself. It quotes
    // the bytes last read, which may be anything: all but printable ASCII becomes '?'.
    static std::string reasonOf(const json::exception& error)
    {
        std::string reason = error.what();
        if (const std::size_t identifier = reason.find("] "); identifier != std::string::npos)
            reason.erase(0, identifier + 2);
        if (reason.rfind("parse error", 0) == 0) {
            const std::size_t separator = reason.find(": ");
            if (separator != std::string::npos) reason.erase(0, separator + 2);
        }
        for (char& c : reason)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
                c = '?';
        return reason;
    }

    json m_value;
    std::vector<json*> m_open;
    string_t m_key;
    std::optional<JsonFailure> m_failure;
};

} // namespace

std::optional<nlohmann::json> parseJson(std::string_view text, JsonFailure& failure)
{
    ValueBuilder builder;
    const bool parsed = json::sax_parse(text.begin(), text.end(), &builder);
    if (!parsed || builder.failure()) {
        failure = builder.failure().value_or(JsonFailure{0, "the text cannot be read"});
        return std::nullopt;
    }
    return std::move(builder.value());
}

} // namespace qvsim
