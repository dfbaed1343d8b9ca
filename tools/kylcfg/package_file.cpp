/*
 * Reads a package file into one shared, unchanging block of bytes and wraps such a block as an
 * image object for the expert. The reading step turns each failure it detects into a usage error
 * with the path in it. The wrapper copies no bytes; it holds a share of the block.
 */
#include "package_file.h"

#include "command_error.h"
#include "file_path.h"
#include "host_object.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kylcfg {

namespace {

class tPackageImage final : public tHostObject<IcxSysBinaryImage> {
public:
    explicit tPackageImage(tPackageBytes bytes) : m_bytes(std::move(bytes)) {}

    STDMETHODIMP GetSize(uint64_t* size) override
    {
        if (size == nullptr) return E_POINTER;
        *size = m_bytes->size();
        return S_OK;
    }

    STDMETHODIMP GetData(const uint8_t** data) override
    {
        if (data == nullptr) return E_POINTER;
        *data = m_bytes->data();
        return S_OK;
    }

private:
    // GetData hands out a pointer into this block, so the share held here keeps that pointer good
    // while the image lives.
    const tPackageBytes m_bytes;
};

} // namespace

tPackageBytes readPackageFile(const std::string& path)
{
    const std::filesystem::path file = pathFromUtf8(path);
    std::error_code error;
    // Opening a directory as a stream can succeed on POSIX systems and fail only on reading. If
    // the query itself fails, the result is false and the open below finds the reason.
    if (std::filesystem::is_directory(file, error))
        throw tCommandError(kExitUsage, "cannot read '" + path + "': it is a directory");
    // Cleared so that an old value is not reported as the reason; if it is still 0 after the
    // failure, the general text is used.
    errno = 0;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        const int reason = errno;
        throw tCommandError(kExitUsage,
                            "cannot read '" + path +
                                "': " + (reason != 0 ? std::strerror(reason) : "cannot open it"));
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                               std::istreambuf_iterator<char>());
    if (stream.bad()) throw tCommandError(kExitUsage, "cannot read '" + path + "': a read error");
    if (bytes.empty())
        throw tCommandError(kExitUsage, "'" + path + "' is empty: it holds no package",
                            "kylpkg build writes packages");
    return std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

tComRef<IcxSysBinaryImage> makePackageImage(tPackageBytes bytes)
{
    return makeHostObject<tPackageImage>(std::move(bytes));
}

} // namespace kylcfg
