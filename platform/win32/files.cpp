// Reading files and naming them by full path on Windows. Files are opened
// by their wide names below their folder's handle and read through the
// run-time's binary streams; a file is known by its volume serial number
// and file index, whatever name reaches it.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <ntstatus.h>

#include <cstdio>

#include "platform/platform.hpp"
#include "platform/win32/nt_files.hpp"
#include "platform/win32/wide.hpp"

namespace {

// Tries at a volume query: where it fails for longer (a swap that lasts,
// or a file system that Wine does not know) the number is 0.
constexpr int kVolumeAttempts = 10;

std::FILE* stream(const InputFile& file)
{
    return reinterpret_cast<std::FILE*>(file.handle);
}

// The serial number of the volume that holds the open file `handle`, 0
// where the system cannot tell.
void volume_of(HANDLE handle, uint64_t& volume)
{
    // Wine learns it by the path the file was opened by, and fails while
    // that path leads nowhere (its folder renamed away): asked again a few
    // times. Where it still fails, the number is 0, as the system's query
    // of a file's whole record then gives it.
    volume = 0;
    until_settled(kVolumeAttempts, [&] {
        DWORD serial = 0;
        if (!GetVolumeInformationByHandleW(handle, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
            return kAgain;
        volume = serial;
        return 0;
    });
}

}  // namespace

int describe_file(HANDLE handle, const uint64_t* volume, uint64_t* size, FileId& id)
{
    // Asked part by part: Wine's query of all of it asks for the name too,
    // by the path the file was opened by, which fails while that leads
    // elsewhere (its folder renamed away).
    FILE_STANDARD_INFO standard;
    FILE_INTERNAL_INFORMATION internal;
    IO_STATUS_BLOCK io;
    if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) ||
        NtQueryInformationFile(handle, &io, &internal, sizeof internal, FileInternalInformation) != STATUS_SUCCESS)
        return -1;
    if (volume != nullptr)
        id.volume = *volume;
    else
        volume_of(handle, id.volume);
    if (size != nullptr)
        *size = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
    id.index = static_cast<uint64_t>(internal.IndexNumber.QuadPart);
    id.known = true;
    return 0;
}

InputFile::~InputFile()
{
    if (handle != -1)
        std::fclose(stream(*this));
}

int open_input_file(const Folder& folder, const char* name, InputFile& file)
{
    NtOpen how;
    how.access = GENERIC_READ;
    how.options = FILE_NON_DIRECTORY_FILE;
    const intptr_t root = is_absolute(name) ? -1 : folder.handle;
    HANDLE handle;
    if (open_below(root, name_below(root, name), how, handle) != STATUS_SUCCESS)
        return -1;
    // The stream owns the handle once it has it.
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor == -1) {
        CloseHandle(handle);
        return -1;
    }
    std::FILE* opened = _fdopen(descriptor, "rb");
    if (opened == nullptr) {
        _close(descriptor);
        return -1;
    }
    file.handle = reinterpret_cast<intptr_t>(opened);
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return -1;
    // A file below a folder is on the folder's volume (only directories
    // can be mount points).
    return describe_file(handle, root == -1 ? nullptr : &folder.volume, &file.size, file.id);
}

long long read_input_at(InputFile& file, uint64_t offset, uint8_t* out, size_t length)
{
    if (_fseeki64(stream(file), static_cast<long long>(offset), SEEK_SET) != 0)
        return -1;
    const size_t got = std::fread(out, 1, length, stream(file));
    return std::ferror(stream(file)) ? -1 : static_cast<long long>(got);
}

int open_standard_streams()
{
    // The run-time keeps its descriptors 0 to 2 for the standard streams
    // even where the process has no such handle: writing to a missing one
    // fails, and the failure is seen there.
    return 0;
}

int make_full_path(std::string_view directory, std::string_view name, size_t limit, std::string& full)
{
    const std::wstring path = full_wide_path(to_wide(in_directory(directory, name)));
    if (path.empty())
        return -1;
    full = from_wide(path.data(), path.size());
    return full.size() + 1 > limit ? -1 : 0;
}
