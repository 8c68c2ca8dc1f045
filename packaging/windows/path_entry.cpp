// The installation's folder on PATH, whatever PATH's length; what the
// installer and the uninstaller run, from their own temporary folder:
//   velumir-path add user|machine FOLDER      appends FOLDER to PATH
//   velumir-path remove user|machine FOLDER   removes what "add" appended
//
// PATH is HKCU\Environment's (user) or the system's (machine). Everything
// else of the value stays as it was, its type (REG_EXPAND_SZ, so that
// %USERPROFILE%\bin stays unexpanded) included. What was appended
// (";FOLDER", or "FOLDER" to an empty value or one that ends in ';') is
// kept in velumir's uninstall key as PathEntry, and PathCreated says that
// the value was made with it. Where PATH names the folder already, however
// spelled (an upgrade, or the user's own entry), it is left as it is.
// Running programs are told (WM_SETTINGCHANGE). Exit status 0, else 1.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

const wchar_t* const UNINSTALL_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\velumir";
const wchar_t* const MACHINE_ENVIRONMENT =
    L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// An open registry key, closed when it goes.
struct Key {
    HKEY handle = nullptr;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    Key() = default;
    ~Key()
    {
        if (handle != nullptr) {
            RegCloseKey(handle);
        }
    }
};

// A string value as it is stored: its type (0 where there is none) and
// its text without the closing NUL.
struct Value {
    DWORD type = 0;
    std::wstring text;
};

int open_key(HKEY root, const wchar_t* name, Key& key)
{
    return RegOpenKeyExW(root, name, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key.handle) ==
                   ERROR_SUCCESS
               ? 0
               : -1;
}

Value read_value(const Key& key, const wchar_t* name)
{
    Value value;
    DWORD size = 0;
    if (RegQueryValueExW(key.handle, name, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) {
        return {};
    }
    value.text.resize(size / sizeof(wchar_t) + 1);
    size = static_cast<DWORD>(value.text.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key.handle, name, nullptr, &value.type,
                         reinterpret_cast<BYTE*>(value.text.data()), &size) != ERROR_SUCCESS) {
        return {};
    }
    value.text.resize(wcsnlen(value.text.data(), size / sizeof(wchar_t)));
    return value;
}

int write_text(const Key& key, const wchar_t* name, DWORD type, const std::wstring& text)
{
    const DWORD size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.handle, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                          size) == ERROR_SUCCESS
               ? 0
               : -1;
}

bool same_letters(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// An entry as the folder it names: its variables expanded, without a
// closing '\'.
std::wstring folder_named(const std::wstring& entry)
{
    std::wstring expanded(32768, L'\0');
    const DWORD size = ExpandEnvironmentStringsW(entry.c_str(), expanded.data(),
                                                 static_cast<DWORD>(expanded.size()));
    expanded.resize(size == 0 || size > expanded.size() ? 0 : size - 1);
    while (!expanded.empty() && expanded.back() == L'\\') {
        expanded.pop_back();
    }
    return expanded;
}

// Where the entry `entry` stands in `path`, letter case aside, or npos.
size_t find_entry(const std::wstring& path, const std::wstring& entry, bool spelled_otherwise)
{
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(L';', start);
        end = end == std::wstring::npos ? path.size() : end;
        const std::wstring here = path.substr(start, end - start);
        if (same_letters(here, entry) ||
            (spelled_otherwise && !here.empty() && same_letters(folder_named(here), entry))) {
            return start;
        }
        start = end + 1;
    }
    return std::wstring::npos;
}

void broadcast()
{
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                        reinterpret_cast<LPARAM>(L"Environment"), SMTO_ABORTIFHUNG, 5000, nullptr);
}

int add(const Key& environment, const Key& uninstall, const std::wstring& folder)
{
    const Value path = read_value(environment, L"Path");
    if (path.type == 0) {
        // No PATH of its own yet: the entry is the whole value.
        if (write_text(environment, L"Path", REG_EXPAND_SZ, folder) != 0 ||
            write_text(uninstall, L"PathEntry", REG_SZ, folder) != 0) {
            return -1;
        }
        const DWORD created = 1;
        RegSetValueExW(uninstall.handle, L"PathCreated", 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&created), sizeof created);
    } else if (path.type != REG_SZ && path.type != REG_EXPAND_SZ) {
        std::fputws(L"PATH is not text; it is left as it is.\n", stdout);
        return 0;
    } else if (find_entry(path.text, folder, true) != std::wstring::npos) {
        std::fwprintf(stdout, L"PATH already holds %ls.\n", folder.c_str());
        return 0;
    } else {
        const bool bare = path.text.empty() || path.text.back() == L';';
        const std::wstring entry = bare ? folder : L";" + folder;
        if (write_text(environment, L"Path", path.type, path.text + entry) != 0 ||
            write_text(uninstall, L"PathEntry", REG_SZ, entry) != 0) {
            return -1;
        }
    }
    broadcast();
    return 0;
}

int remove(const Key& environment, const Key& uninstall, const std::wstring& folder)
{
    const std::wstring entry = read_value(uninstall, L"PathEntry").text;
    const Value path = read_value(environment, L"Path");
    if (entry.empty() || path.type == 0) {
        return 0;
    }
    DWORD created = 0;
    DWORD size = sizeof created;
    RegQueryValueExW(uninstall.handle, L"PathCreated", nullptr, nullptr,
                     reinterpret_cast<BYTE*>(&created), &size);
    std::wstring text = path.text;
    if (created != 1 && text.size() >= entry.size() &&
        text.compare(text.size() - entry.size(), entry.size(), entry) == 0) {
        // As installed: the entry is still last, after what was there before.
        text.resize(text.size() - entry.size());
    } else {
        // Entries were added beside it, or the value was made with it alone:
        // the entry goes with one ';' beside it.
        const size_t at = find_entry(text, folder, false);
        if (at == std::wstring::npos) {
            return 0;
        }
        text.erase(at > 0 ? at - 1 : at, folder.size() + 1);
    }
    const bool gone = text.empty() && created == 1;
    if (gone ? RegDeleteValueW(environment.handle, L"Path") != ERROR_SUCCESS
             : write_text(environment, L"Path", path.type, text) != 0) {
        return -1;
    }
    broadcast();
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4 || (std::wcscmp(argv[2], L"user") != 0 && std::wcscmp(argv[2], L"machine") != 0)) {
        std::fputws(L"usage: velumir-path add|remove user|machine FOLDER\n", stderr);
        return 1;
    }
    // Both keys are there: Windows makes the environment's, the installer
    // velumir's uninstall key.
    const bool user = std::wcscmp(argv[2], L"user") == 0;
    const HKEY root = user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    Key environment;
    Key uninstall;
    if (open_key(root, user ? L"Environment" : MACHINE_ENVIRONMENT, environment) != 0 ||
        open_key(root, UNINSTALL_KEY, uninstall) != 0) {
        std::fputws(L"The registry cannot be written.\n", stderr);
        return 1;
    }
    const std::wstring folder = argv[3];
    int result = -1;
    if (std::wcscmp(argv[1], L"add") == 0) {
        result = add(environment, uninstall, folder);
    } else if (std::wcscmp(argv[1], L"remove") == 0) {
        result = remove(environment, uninstall, folder);
    }
    return result == 0 ? 0 : 1;
}
