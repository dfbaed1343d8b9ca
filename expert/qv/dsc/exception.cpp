/*
 * Gives each exception class its fixed message and code. The messages are string literals, so the
 * pointers stay valid after the exception is gone and nothing is allocated while reporting. Both
 * functions are virtual: a handler that catches the base by reference gets the raised class's
 * values.
 */
#include "qv/dsc/exception.h"

namespace qv::dsc::exception {

const char* Exception::what() const noexcept
{
    return "unspecified exception";
}

uint32_t Exception::code() const noexcept
{
    // Differs from the derived classes' codes, which share the upper half 0x8ABC.
    return 0xFFFFFFFF;
}

const char* OutOfRange::what() const noexcept
{
    return "Out of range";
}

uint32_t OutOfRange::code() const noexcept
{
    return 0x8ABC7007;
}

const char* InvalidArgument::what() const noexcept
{
    return "Invalid argument(s)";
}

uint32_t InvalidArgument::code() const noexcept
{
    return 0x8ABC700F;
}

const char* InitializationFailure::what() const noexcept
{
    return "Initialization failed";
}

uint32_t InitializationFailure::code() const noexcept
{
    return 0x8ABC7010;
}

const char* BufferOverflow::what() const noexcept
{
    return "Buffer overflowed";
}

uint32_t BufferOverflow::code() const noexcept
{
    return 0x8ABC7017;
}

const char* InvalidSequence::what() const noexcept
{
    return "Invalid UTF8 encoding sequence";
}

uint32_t InvalidSequence::code() const noexcept
{
    return 0x8ABC7030;
}

} // namespace qv::dsc::exception
