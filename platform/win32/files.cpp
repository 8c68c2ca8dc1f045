// Reading files and naming them by full path on Windows. Files are opened
// by their wide names and read through the run-time's binary streams; a
// file is known by its volume serial number and file index, whatever name
// reaches it.
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/platform.hpp"
#include "platform/win32/wide.hpp"

namespace {

std::FILE* stream(const InputFile& file)
{
    return reinterpret_cast<std::FILE*>(file.handle);
}

}  // namespace

int describe_file(HANDLE handle, uint64_t* size, FileId& id)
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

InputFile::~InputFile()
{
    if (handle != -1)
        std::fclose(stream(*this));
}

int open_input_file(const Folder& folder, const char* name, InputFile& file)
{
    std::FILE* opened = _wfopen(wide_path(in_folder(folder, name)).c_str(), L"rb");
    if (opened == nullptr)
        return -1;
    file.handle = reinterpret_cast<intptr_t>(opened);
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(opened)));
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK)
        return -1;
    return describe_file(handle, &file.size, file.id);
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
