// Files below an open folder's handle, through ntdll's calls: NtCreateFile
// with the folder as the root directory of the name, NtSetInformationFile
// for renames and links, NtQueryDirectoryFile for searches.
#include "platform/win32/nt_files.hpp"

#include <ntstatus.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/win32/wide.hpp"

// Declared by the Windows SDK's ntifs.h, not by MinGW's headers.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PVOID apc, PVOID context,
                                               PIO_STATUS_BLOCK status, PVOID out, ULONG length,
                                               FILE_INFORMATION_CLASS kind, BOOLEAN single, PUNICODE_STRING mask,
                                               BOOLEAN restart);

namespace {

constexpr ULONG kSynchronous = FILE_SYNCHRONOUS_IO_NONALERT;

NTSTATUS reported(NTSTATUS status)
{
    SetLastError(RtlNtStatusToDosError(status));
    return status;
}

UNICODE_STRING counted(const std::wstring& text)
{
    UNICODE_STRING counted;
    counted.Buffer = const_cast<wchar_t*>(text.data());
    counted.Length = static_cast<USHORT>(text.size() * sizeof(wchar_t));
    counted.MaximumLength = counted.Length;
    return counted;
}

// Names longer than a counted string holds are none the system could have.
bool fits(const std::wstring& name)
{
    return name.size() * sizeof(wchar_t) < 0x10000;
}

// The native name of `name` below `folder`: the name itself, or the path
// made native ("\??\C:\...").
NTSTATUS native_name(intptr_t folder, const std::wstring& name, std::wstring& native)
{
    if (folder != -1) {
        native = name;
        return fits(native) ? STATUS_SUCCESS : STATUS_OBJECT_NAME_INVALID;
    }
    UNICODE_STRING path;
    if (!RtlDosPathNameToNtPathName_U(name.c_str(), &path, nullptr, nullptr))
        return STATUS_OBJECT_NAME_INVALID;
    native.assign(path.Buffer, path.Length / sizeof(wchar_t));
    RtlFreeUnicodeString(&path);
    return fits(native) ? STATUS_SUCCESS : STATUS_OBJECT_NAME_INVALID;
}

}  // namespace

std::wstring name_below(intptr_t folder, std::string_view name)
{
    if (folder == -1)
        return wide_path(name);
    std::wstring wide = to_wide(name);
    for (wchar_t& unit : wide)
        if (unit == L'/')
            unit = L'\\';
    return wide;
}

namespace {

// Opens the native name `native` below `folder` (or, at -1, in the
// system's namespace).
NTSTATUS open_native(intptr_t folder, const std::wstring& native, const NtOpen& how, HANDLE& handle)
{
    NTSTATUS status;
    UNICODE_STRING object = counted(native);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &object, OBJ_CASE_INSENSITIVE,
                               folder == -1 ? nullptr : reinterpret_cast<HANDLE>(folder), nullptr);
    IO_STATUS_BLOCK io;
    HANDLE opened = INVALID_HANDLE_VALUE;
    status = NtCreateFile(&opened, how.access | SYNCHRONIZE, &attributes, &io, nullptr, how.attributes, how.share,
                          how.disposition, how.options | kSynchronous, nullptr, 0);
    if (status == STATUS_SUCCESS)
        handle = opened;
    return reported(status);
}

}  // namespace

NTSTATUS open_below(intptr_t folder, const std::wstring& name, const NtOpen& how, HANDLE& handle)
{
    std::wstring native;
    const NTSTATUS status = native_name(folder, name, native);
    return status == STATUS_SUCCESS ? open_native(folder, native, how, handle) : reported(status);
}

NTSTATUS open_by_kept_name(HANDLE file, const NtOpen& how, HANDLE& handle)
{
    // Asked again with the room the first answer says the name needs.
    std::vector<unsigned char> buffer(sizeof(OBJECT_NAME_INFORMATION) + 1024);
    NTSTATUS status = STATUS_BUFFER_OVERFLOW;
    for (int asked = 0; asked < 3 && status != STATUS_SUCCESS; ++asked) {
        ULONG needed = 0;
        status = NtQueryObject(file, ObjectNameInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status != STATUS_BUFFER_OVERFLOW && status != STATUS_INFO_LENGTH_MISMATCH &&
            status != STATUS_BUFFER_TOO_SMALL)
            break;
        buffer.resize(std::max<size_t>(needed, buffer.size() * 2));
    }
    if (status != STATUS_SUCCESS)
        return reported(status);
    const auto* kept = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer.data());
    if (kept->Name.Length == 0)
        return reported(STATUS_OBJECT_NAME_INVALID);
    return open_native(-1, std::wstring(kept->Name.Buffer, kept->Name.Length / sizeof(wchar_t)), how, handle);
}

namespace {

// Sets a name of the open file `file` below `folder` by `kind`, a
// FileRenameInformation or FileLinkInformation: the two take the same
// record.
NTSTATUS set_name(HANDLE file, intptr_t folder, const std::wstring& name, FILE_INFORMATION_CLASS kind, bool replace)
{
    static_assert(sizeof(FILE_RENAME_INFORMATION) == sizeof(FILE_LINK_INFORMATION));
    static_assert(offsetof(FILE_RENAME_INFORMATION, FileName) == offsetof(FILE_LINK_INFORMATION, FileName));
    std::wstring native;
    const NTSTATUS status = native_name(folder, name, native);
    if (status != STATUS_SUCCESS)
        return reported(status);
    const size_t bytes = native.size() * sizeof(wchar_t);
    std::vector<char> record(offsetof(FILE_RENAME_INFORMATION, FileName) + bytes + sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(record.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = folder == -1 ? nullptr : reinterpret_cast<HANDLE>(folder);
    info->FileNameLength = static_cast<ULONG>(bytes);
    std::memcpy(info->FileName, native.data(), bytes);
    IO_STATUS_BLOCK io;
    return reported(NtSetInformationFile(file, &io, info, static_cast<ULONG>(record.size()), kind));
}

}  // namespace

NTSTATUS rename_below(HANDLE file, intptr_t folder, const std::wstring& name)
{
    return set_name(file, folder, name, FileRenameInformation, true);
}

NTSTATUS link_below(HANDLE file, intptr_t folder, const std::wstring& name)
{
    return set_name(file, folder, name, FileLinkInformation, false);
}

int until_settled(int attempts, const std::function<int()>& step)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0)
            Sleep(1);
        const int result = step();
        if (result != kAgain)
            return result;
    }
    return kAgain;
}

int remove_below(intptr_t folder, const std::wstring& name)
{
    NtOpen how;
    how.access = DELETE;
    how.options = FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_DELETE_ON_CLOSE;
    // Wine removes a file as its handle closes by the path it was opened
    // by, which misses it while the folder's name leads elsewhere: the file
    // is looked for below the handle again until it is gone.
    const int removed = until_settled(kSwapAttempts, [&] {
        OwnedHandle file;
        const NTSTATUS status = open_below(folder, name, how, file.handle);
        if (status == STATUS_OBJECT_NAME_NOT_FOUND || status == STATUS_DELETE_PENDING)
            return 0;
        return status == STATUS_SUCCESS ? kAgain : -1;
    });
    return removed == 0 ? 0 : -1;
}

NTSTATUS search_below(intptr_t folder, const std::wstring& mask,
                      const std::function<void(const FILE_ID_BOTH_DIR_INFORMATION&)>& take)
{
    NtOpen how;
    how.access = FILE_LIST_DIRECTORY;
    how.options = FILE_DIRECTORY_FILE;
    OwnedHandle search;
    // The folder itself: an empty name below its handle, or the current
    // directory.
    NTSTATUS status = open_below(folder, folder == -1 ? L"." : L"", how, search.handle);
    if (status != STATUS_SUCCESS)
        return status;
    UNICODE_STRING pattern = counted(mask);
    std::vector<LONGLONG> buffer(64 * 1024 / sizeof(LONGLONG));
    for (bool first = true;; first = false) {
        IO_STATUS_BLOCK io;
        status = NtQueryDirectoryFile(search.handle, nullptr, nullptr, nullptr, &io, buffer.data(),
                                      static_cast<ULONG>(buffer.size() * sizeof(LONGLONG)),
                                      FileIdBothDirectoryInformation, FALSE, mask.empty() ? nullptr : &pattern,
                                      first);
        if (status != STATUS_SUCCESS)
            break;
        const char* at = reinterpret_cast<const char*>(buffer.data());
        for (;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFORMATION*>(at);
            take(*entry);
            if (entry->NextEntryOffset == 0)
                break;
            at += entry->NextEntryOffset;
        }
    }
    return reported(status);
}
