// The exceptions of qv::dsc: one class per failure, each with a fixed message and code, and every
// instance carrying the source file and line that raised it.
#pragma once

#include <cstdint>
#include <exception>

namespace qv::dsc::exception {

class Exception : public std::exception {
public:
    // file: the raising source file as the build records it (a string literal, never freed).
    Exception(const char* file, uint32_t line) noexcept : m_file(file), m_line(line) {}

    const char* what() const noexcept override;
    virtual uint32_t code() const noexcept;

    const char* file() const noexcept { return m_file; }
    uint32_t line() const noexcept { return m_line; }

private:
    const char* m_file;
    uint32_t m_line;
};

class OutOfRange : public Exception {
public:
    using Exception::Exception;
    const char* what() const noexcept override;
    uint32_t code() const noexcept override;
};

class InvalidArgument : public Exception {
public:
    using Exception::Exception;
    const char* what() const noexcept override;
    uint32_t code() const noexcept override;
};

class InitializationFailure : public Exception {
public:
    using Exception::Exception;
    const char* what() const noexcept override;
    uint32_t code() const noexcept override;
};

class BufferOverflow : public Exception {
public:
    using Exception::Exception;
    const char* what() const noexcept override;
    uint32_t code() const noexcept override;
};

class InvalidSequence : public Exception {
public:
    using Exception::Exception;
    const char* what() const noexcept override;
    uint32_t code() const noexcept override;
};

} // namespace qv::dsc::exception

// Throws the named exception of the family with this place's file and line, e.g.
// QV_DSC_THROW(OutOfRange).
#define QV_DSC_THROW(name)                                                                         \
    throw ::qv::dsc::exception::name(__FILE__, static_cast<uint32_t>(__LINE__))
