// Finishing or abandoning a sheet, the same on every system: the name is
// only ever replaced by a complete, flushed and closed file.
#include <cstdio>

#include "platform/platform.hpp"
#include "platform/sheet_steps.hpp"

SheetFile::~SheetFile()
{
    discard_sheet(*this);
}

int commit_sheet(SheetFile& sheet)
{
    std::FILE* stream = sheet.stream;
    bool ok = std::fflush(stream) == 0 && std::ferror(stream) == 0;
    ok = sync_to_disk(stream) == 0 && ok;
    ok = ok && name_sheet(sheet) == 0;
    sheet.stream = nullptr;
    ok = std::fclose(stream) == 0 && ok;
    if (!ok || move_into_place(sheet) != 0) {
        discard_sheet(sheet);
        return -1;
    }
    return 0;
}

void discard_sheet(SheetFile& sheet)
{
    if (sheet.stream != nullptr)
        std::fclose(sheet.stream);
    sheet.stream = nullptr;
    StopGuard guard;
    if (!sheet.temp_path.empty())
        remove_file(sheet.temp_path.c_str());
    remove_on_stop(nullptr);
    sheet.temp_path.clear();
}
