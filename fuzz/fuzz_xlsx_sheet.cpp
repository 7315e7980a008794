// libFuzzer entry: the input is the XML of one worksheet, put into a valid package (workbook,
// relationships, a styles part with a date format, a small shared-strings table), so that every
// input reaches the sheet's handlers at once.
#include "FuzzWorkbook.h"

#include <cstring>
#include <zip.h>

namespace {

// The fixed parts of the package, each a name and its XML text. Both sheets of the workbook point
// at rId1, so sheet 0 and sheet 1 read the same fuzzed part, the second with the smaller last
// argument that sheetText gives index 1. The styles give cell style 1 the built-in format 14,
// style 2 the custom date format 164 and style 3 format 2. The shared strings are "a" at index 0,
// the runs "b" and " c" with a phonetic run at index 1, and an empty text at index 2.
const char* const kParts[][2] = {
    {"[Content_Types].xml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
     "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
    {"_rels/.rels",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
     "Id=\"rId1\" "
     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
     "Target=\"xl/workbook.xml\"/></Relationships>"},
    {"xl/workbook.xml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
     "<sheet name=\"Eleve\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Two\" sheetId=\"2\" "
     "r:id=\"rId1\"/></sheets></workbook>"},
    {"xl/_rels/workbook.xml.rels",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
     "<Relationship Id=\"rId1\" "
     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
     "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
     "Target=\"styles.xml\"/><Relationship Id=\"rId3\" "
     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
     "Target=\"sharedStrings.xml\"/></Relationships>"},
    {"xl/styles.xml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet "
     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts><numFmt "
     "numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts><cellXfs><xf numFmtId=\"0\"/><xf "
     "numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"2\"/></cellXfs></styleSheet>"},
    {"xl/sharedStrings.xml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>a</t></si><si>"
     "<r><t>b</t></r><r><t xml:space=\"preserve\"> c</t></r><rPh><t>k</t></rPh></si><si><t/>"
     "</si></sst>"},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = zarvik::fuzz::scratchPath();
    int err = 0;
    // ZIP_TRUNCATE makes each run start from an empty archive at the same scratch path of this
    // process.
    zip_t* z = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return 0;
    // zip_source_buffer is given freep 0, so libzip does not free the bytes; they must stay alive
    // until zip_close writes the archive, which holds for kParts and for the fuzzer's input. When
    // no entry could be added, the source is freed here and the part is left out.
    auto add = [&](const char* name, const void* bytes, size_t n) {
        zip_source_t* src = zip_source_buffer(z, bytes, n, 0);
        const zip_int64_t at = src ? zip_file_add(z, name, src, ZIP_FL_OVERWRITE) : -1;
        if (at < 0) {
            zip_source_free(src);
            return;
        }
        // Stored without compression, so the input's bytes stand in the archive as they are.
        zip_set_file_compression(z, zip_uint64_t(at), ZIP_CM_STORE, 0);
    };
    // The fixed parts go in first; the worksheet last, under the name the relationships point at.
    for (const auto& part : kParts)
        add(part[0], part[1], std::strlen(part[1]));
    add("xl/worksheets/sheet1.xml", data, size);
    // zip_close writes the file. On failure zip_discard frees the handle without writing, and the
    // input is skipped.
    if (zip_close(z) != 0) {
        zip_discard(z);
        return 0;
    }
    // readWorkbook tries sheet indexes 0 to 3; only the first two exist here.
    zarvik::fuzz::readWorkbook(path);
    return 0;
}
