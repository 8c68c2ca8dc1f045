// Reading files and naming them by full path on Windows. A file is known by
// its volume serial number and file index, whatever name reaches it.
#include <windows.h>

#include "platform/platform.hpp"

namespace {

HANDLE native(const InputFile& file)
{
    return reinterpret_cast<HANDLE>(file.handle);
}

int describe(HANDLE handle, uint64_t* size, FileId& id)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return -1;
    if (size != nullptr)
        *size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    id.volume = info.dwVolumeSerialNumber;
    id.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.known = true;
    return 0;
}

}  // namespace

bool same_file(const FileId& a, const FileId& b)
{
    return a.known && b.known && a.volume == b.volume && a.index == b.index;
}

int file_id_of(const char* path, FileId& id)
{
    // Backup semantics let the call name directories too; no data is read.
    const HANDLE handle = CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    const int result = describe(handle, nullptr, id);
    CloseHandle(handle);
    return result;
}

InputFile::~InputFile()
{
    if (handle != -1)
        CloseHandle(native(*this));
}

int open_input_file(const char* path, InputFile& file)
{
    const HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    file.handle = reinterpret_cast<intptr_t>(handle);
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return -1;
    return describe(handle, &file.size, file.id);
}

long long read_input_at(InputFile& file, uint64_t offset, uint8_t* out, size_t length)
{
    size_t done = 0;
    while (done < length) {
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset + done);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        const DWORD want = static_cast<DWORD>(length - done > 0x40000000 ? 0x40000000 : length - done);
        DWORD got = 0;
        if (!ReadFile(native(file), out + done, want, &got, &at))
            return GetLastError() == ERROR_HANDLE_EOF ? static_cast<long long>(done) : -1;
        if (got == 0)
            break;
        done += got;
    }
    return static_cast<long long>(done);
}

int make_full_path(const std::string& name, size_t limit, std::string& full)
{
    full.assign(limit, '\0');
    const DWORD length = GetFullPathNameA(name.c_str(), static_cast<DWORD>(limit), full.data(), nullptr);
    if (length == 0 || length > limit)
        return -1;
    full.resize(length);
    return 0;
}
