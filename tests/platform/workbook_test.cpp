#include "platform/memoryworkbook.h"
#include "platform/workbook.h"
#include "support/xlsxtemplate.h"
#include "support/eventwait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <limits>
#include <set>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

QByteArray fileBytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The part with the stored results of its formulas taken out, as the layer leaves it.
QByteArray withoutCachedResults(QByteArray xml)
{
    static const QRegularExpression cached(u"(</f>|<f [^>]*/>)<v>[^<]*</v>"_s);
    return QString::fromUtf8(xml).replace(cached, u"\\1"_s).toUtf8();
}

// The cell's format as the styles part holds it: fill colour, font colour, bold.
struct CellFormat
{
    std::string fill;
    std::string fontColor;
    bool bold = false;
    std::string numberFormat;
};

CellFormat formatOf(const QByteArray &sheetXml, const QByteArray &stylesXml, const char *cell)
{
    pugi::xml_document sheet;
    pugi::xml_document styles;
    sheet.load_buffer(sheetXml.constData(), size_t(sheetXml.size()));
    styles.load_buffer(stylesXml.constData(), size_t(stylesXml.size()));
    const pugi::xml_node c
        = sheet.select_node((std::string("//c[@r='") + cell + "']").c_str()).node();
    const int xf = c.attribute("s").as_int(0);
    const pugi::xml_node root = styles.child("styleSheet");
    const pugi::xml_node x
        = root.select_node(("cellXfs/xf[" + std::to_string(xf + 1) + "]").c_str()).node();
    const pugi::xml_node font
        = root.select_node(
                  ("fonts/font[" + std::to_string(x.attribute("fontId").as_int() + 1) + "]")
                      .c_str())
              .node();
    const pugi::xml_node fill
        = root.select_node(
                  ("fills/fill[" + std::to_string(x.attribute("fillId").as_int() + 1) + "]")
                      .c_str())
              .node();
    CellFormat format;
    format.fill = fill.child("patternFill").child("fgColor").attribute("rgb").value();
    format.fontColor = font.child("color").attribute("rgb").value();
    format.bold = bool(font.child("b"));
    format.numberFormat = x.attribute("numFmtId").value();
    return format;
}

class XlsxWorkbookTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath(u"team.xlsx"_s);
        ASSERT_TRUE(test::WriteTemplateWorkbook(m_file));
    }

    // What the export window writes in one run: a number, a text that looks like one, a delta
    // formula, a fill, a bold coloured title row, a column width and a new sheet.
    void writeRun()
    {
        const std::unique_ptr<Workbook> book = OpenXlsxWorkbook(m_file);
        const int laps = book->sheetIndex(u"laps"_s);
        ASSERT_EQ(laps, 0);
        book->writeNumber(laps, 2, 2, 85.5);
        book->writeText(laps, 2, 3, u"007"_s);
        book->writeFormula(laps, 2, 4, u"=B2-B3"_s);
        book->setFill(laps, CellRange::cell(2, 3), 65280);
        book->setRowFont(laps, 1, Colors::Red, true);
        book->writeText(laps, 1, 4, u"Delta"_s);
        book->setColumnWidth(laps, 3, 14.5);
        EXPECT_EQ(book->addSheet(u"S01"_s), 2);
        book->writeText(2, 1, 1, u" padded "_s);
        book->save();
    }

    QTemporaryDir m_dir;
    QString m_file;
};

TEST_F(XlsxWorkbookTest, RunOfWritesLandsAndKeepsEveryOtherPart)
{
    const auto before = test::PackageParts(m_file);
    ASSERT_FALSE(before.empty());
    writeRun();

    const std::unique_ptr<Workbook> book = OpenXlsxWorkbook(m_file);
    EXPECT_EQ(book->sheetNames(), (QStringList {u"Laps"_s, u"Gaps"_s, u"S01"_s}));
    EXPECT_EQ(book->cellText(0, 2, 2), u"85.5"_s);
    EXPECT_EQ(book->cellText(0, 2, 3), u"007"_s);
    EXPECT_EQ(book->cellText(0, 2, 4), u"=B2-B3"_s);
    EXPECT_EQ(book->cellText(0, 1, 1), u"LAP"_s);
    EXPECT_EQ(book->cellText(0, 1, 4), u"Delta"_s);
    EXPECT_EQ(book->cellText(1, 2, 1), u"=Laps!B2*2"_s);
    EXPECT_EQ(book->cellText(2, 1, 1), u" padded "_s);

    const auto after = test::PackageParts(m_file);
    const QByteArray &laps = after.at("xl/worksheets/sheet1.xml");
    const QByteArray &styles = after.at("xl/styles.xml");
    // The number keeps the template's format; the text is a text cell.
    EXPECT_EQ(formatOf(laps, styles, "B2").numberFormat, "164");
    EXPECT_TRUE(QString::fromUtf8(laps).contains(QRegularExpression(uR"(<c r="C2"[^>]* t="s")"_s)));
    EXPECT_EQ(formatOf(laps, styles, "C2").fill, "FF00FF00");
    // The title row is bold and red in every cell, the template's fill kept, and so is the cell
    // written into it afterwards.
    for (const char *cell : {"A1", "B1", "D1"}) {
        const CellFormat title = formatOf(laps, styles, cell);
        EXPECT_TRUE(title.bold) << cell;
        EXPECT_EQ(title.fontColor, "FFFF0000") << cell;
    }
    EXPECT_EQ(formatOf(laps, styles, "A1").fill, "FFC0C0C0");
    // 14.5 characters: the width the spreadsheet program stores with the cell margins, so
    // that the characters show in full.
    EXPECT_TRUE(laps.contains(R"(<col min="3" max="3" width="15.2109375" customWidth="1"/>)"))
        << laps.constData();
    EXPECT_TRUE(laps.contains("<pane ")); // the frozen pane stays

    const std::set<std::string> changed {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml",
        "xl/worksheets/sheet3.xml", "xl/styles.xml", "xl/sharedStrings.xml", "xl/workbook.xml",
        "xl/_rels/workbook.xml.rels", "[Content_Types].xml"};
    for (const auto &[name, data] : before) {
        ASSERT_TRUE(after.count(name)) << name;
        if (name == "xl/worksheets/sheet2.xml") {
            EXPECT_EQ(after.at(name).toStdString(), withoutCachedResults(data).toStdString());
        } else if (!changed.count(name)) {
            EXPECT_EQ(after.at(name).toStdString(), data.toStdString()) << name;
        }
    }
    EXPECT_NE(after.at("xl/worksheets/sheet2.xml"), before.at("xl/worksheets/sheet2.xml"));
    EXPECT_TRUE(after.count("xl/worksheets/sheet3.xml"));
    EXPECT_TRUE(after.at("xl/workbook.xml").contains("definedName"));
}

TEST_F(XlsxWorkbookTest, SpreadsheetProgramComputesFormulasFromTheNewValues)
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice (libreoffice-calc-nogui) is not installed";
    writeRun();
    QTemporaryDir profile;
    QProcess convert;
    convert.start(soffice,
        {u"-env:UserInstallation=file://"_s + profile.path(), u"--headless"_s, u"--convert-to"_s,
            u"csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"_s,
            u"--outdir"_s, m_dir.path(), m_file});
    ASSERT_TRUE(convert.waitForFinished(vantrel::test::ProcessDeadlineMs));
    const QByteArray laps = fileBytes(m_dir.filePath(u"team-Laps.csv"_s));
    const QByteArray gaps = fileBytes(m_dir.filePath(u"team-Gaps.csv"_s));
    ASSERT_FALSE(laps.isEmpty()) << convert.readAllStandardError().constData();
    // B2 85.5, B3 82: the delta 3.5; Gaps doubles Laps!B2.
    EXPECT_TRUE(laps.contains("1,85.5,007,3.5")) << laps.constData();
    EXPECT_TRUE(gaps.contains("171")) << gaps.constData();
}

TEST_F(XlsxWorkbookTest, RefusedFilesStayUntouched)
{
    QFile::copy(m_file, m_dir.filePath(u"team.ods"_s));
    QFile::copy(m_file, m_dir.filePath(u"team.xls"_s));
    QByteArray damaged = fileBytes(m_file);
    damaged.truncate(damaged.size() / 2);
    const QString damagedFile = m_dir.filePath(u"damaged.xlsx"_s);
    QFile out(damagedFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(damaged);
    out.close();

    struct Case
    {
        QString file;
        QString reason;
    };
    for (const Case &c :
        {Case {u"team.ods"_s, u"Save it as .xlsx"_s}, Case {u"team.xls"_s, u"Save it as .xlsx"_s},
            Case {u"damaged.xlsx"_s, u"cannot be opened"_s}}) {
        const QString path = m_dir.filePath(c.file);
        const QByteArray original = fileBytes(path);
        try {
            OpenXlsxWorkbook(path);
            ADD_FAILURE() << qPrintable(c.file);
        } catch (const WorkbookError &error) {
            EXPECT_TRUE(error.reason().contains(c.reason)) << qPrintable(error.reason());
        }
        EXPECT_EQ(fileBytes(path), original) << qPrintable(c.file);
    }
}

TEST_F(XlsxWorkbookTest, FileChangedSinceOpeningIsNotOverwritten)
{
    const std::unique_ptr<Workbook> book = OpenXlsxWorkbook(m_file);
    book->writeNumber(0, 2, 2, 1.0);
    // Another program saves the file meanwhile.
    QFile::remove(m_file);
    ASSERT_TRUE(test::WriteTemplateWorkbook(m_file));
    QFile(m_file).open(QIODevice::Append);
    const QByteArray theirs = fileBytes(m_file);
    EXPECT_THROW(book->save(), WorkbookError);
    EXPECT_EQ(fileBytes(m_file), theirs);
}

// The package as a spreadsheet program that keeps a calculation order would have saved it.
bool addCalcChain(const QString &fileName)
{
    auto parts = test::PackageParts(fileName);
    zip_t *za = zip_open(fileName.toLocal8Bit().constData(), 0, nullptr);
    if (!za)
        return false;
    const auto put = [za](const char *name, const QByteArray &data) {
        char *copy = static_cast<char *>(malloc(size_t(data.size())));
        memcpy(copy, data.constData(), size_t(data.size()));
        zip_source_t *source = zip_source_buffer(za, copy, zip_uint64_t(data.size()), 1);
        return zip_file_add(za, name, source, ZIP_FL_OVERWRITE) >= 0;
    };
    QByteArray rels = parts.at("xl/_rels/workbook.xml.rels");
    rels.replace("</Relationships>",
        "<Relationship Id=\"rId99\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
        "2006/relationships/calcChain\" Target=\"calcChain.xml\"/></Relationships>");
    QByteArray types = parts.at("[Content_Types].xml");
    types.replace("</Types>",
        "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/></Types>");
    const bool ok = put("xl/calcChain.xml",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                        "<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                        "2006/main\"><c r=\"A2\" i=\"2\"/></calcChain>")
        && put("xl/_rels/workbook.xml.rels", rels) && put("[Content_Types].xml", types);
    return zip_close(za) == 0 && ok;
}

TEST_F(XlsxWorkbookTest, OverwrittenFormulaTakesTheCalculationOrderAlong)
{
    ASSERT_TRUE(addCalcChain(m_file));
    {
        const std::unique_ptr<Workbook> book = OpenXlsxWorkbook(m_file);
        book->writeNumber(1, 2, 1, 4.0); // Gaps!A2 held the formula the order lists
        book->save();
    }
    const auto after = test::PackageParts(m_file);
    EXPECT_FALSE(after.count("xl/calcChain.xml"));
    EXPECT_FALSE(after.at("xl/_rels/workbook.xml.rels").contains("calcChain"));
    EXPECT_FALSE(after.at("[Content_Types].xml").contains("calcChain"));
    EXPECT_EQ(OpenXlsxWorkbook(m_file)->cellText(1, 2, 1), u"4"_s);
}

TEST_F(XlsxWorkbookTest, ReloadDropsWritesNotSaved)
{
    const std::unique_ptr<Workbook> book = OpenXlsxWorkbook(m_file);
    book->writeNumber(0, 5, 5, 1.0);
    book->reload(); // as after a run that failed half way
    book->writeNumber(0, 6, 6, 2.0);
    book->save();
    const std::unique_ptr<Workbook> saved = OpenXlsxWorkbook(m_file);
    EXPECT_EQ(saved->cellText(0, 5, 5), QString());
    EXPECT_EQ(saved->cellText(0, 6, 6), u"2"_s);
}

// The export timer keeps one workbook open and saves after every lap: each save builds on the
// ones before it, the parts stay compressed, and a file another program saved meanwhile is
// still noticed.
TEST_F(XlsxWorkbookTest, OpenWorkbookSavesLapAfterLap)
{
    const std::unique_ptr<Workbook> book = OpenXlsxWorkbook(m_file);
    book->writeNumber(0, 5, 2, 85.5);
    book->writeText(0, 5, 3, u"007"_s);
    book->save();
    const int s01 = book->addSheet(u"S01"_s);
    book->writeText(s01, 1, 1, u"007"_s); // a shared text written by the save before
    book->writeNumber(0, 5, 2, 86.25);
    book->writeFormula(0, 6, 2, u"=B5-B4"_s);
    book->save();
    book->writeText(s01, 2, 1, u"Lap 2"_s);
    book->save();
    {
        const std::unique_ptr<Workbook> saved = OpenXlsxWorkbook(m_file);
        EXPECT_EQ(saved->sheetNames(), (QStringList {u"Laps"_s, u"Gaps"_s, u"S01"_s}));
        EXPECT_EQ(saved->cellText(0, 5, 2), u"86.25"_s);
        EXPECT_EQ(saved->cellText(0, 5, 3), u"007"_s);
        EXPECT_EQ(saved->cellText(0, 6, 2), u"=B5-B4"_s);
        EXPECT_EQ(saved->cellText(0, 4, 2), u"83"_s);
        EXPECT_EQ(saved->cellText(s01, 1, 1), u"007"_s);
        EXPECT_EQ(saved->cellText(s01, 2, 1), u"Lap 2"_s);
        EXPECT_EQ(saved->cellText(1, 2, 1), u"=Laps!B2*2"_s);
    }
    const auto parts = test::PackageParts(m_file);
    const QByteArray &gaps = parts.at("xl/worksheets/sheet2.xml");
    EXPECT_EQ(gaps.toStdString(), withoutCachedResults(gaps).toStdString());
    EXPECT_TRUE(gaps.contains("<f>"));
    zip_t *za = zip_open(m_file.toLocal8Bit().constData(), ZIP_RDONLY, nullptr);
    ASSERT_TRUE(za);
    for (const char *name : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet3.xml",
             "xl/sharedStrings.xml"}) {
        zip_stat_t st;
        ASSERT_EQ(zip_stat(za, name, 0, &st), 0) << name;
        EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << name;
        EXPECT_LT(st.comp_size, st.size) << name;
    }
    zip_discard(za);

    // Another program saves the file: the next save leaves it alone, a reload writes over
    // what it holds.
    QFile::remove(m_file);
    ASSERT_TRUE(test::WriteTemplateWorkbook(m_file));
    const QByteArray theirs = fileBytes(m_file);
    book->writeNumber(0, 7, 2, 1.0);
    EXPECT_THROW(book->save(), WorkbookError);
    EXPECT_EQ(fileBytes(m_file), theirs);
    book->reload();
    EXPECT_EQ(book->sheetNames(), (QStringList {u"Laps"_s, u"Gaps"_s}));
    book->writeNumber(0, 7, 2, 2.0);
    book->save();
    const std::unique_ptr<Workbook> saved = OpenXlsxWorkbook(m_file);
    EXPECT_EQ(saved->cellText(0, 7, 2), u"2"_s);
    EXPECT_EQ(saved->cellText(0, 5, 2), QString());
}

// Puts parts into the package in place of those of the same name.
bool replaceParts(const QString &fileName, const std::map<std::string, QByteArray> &replaced)
{
    zip_t *za = zip_open(fileName.toLocal8Bit().constData(), 0, nullptr);
    if (!za)
        return false;
    bool ok = true;
    for (const auto &[name, data] : replaced) {
        char *copy = static_cast<char *>(malloc(size_t(data.size())));
        memcpy(copy, data.constData(), size_t(data.size()));
        zip_source_t *source = zip_source_buffer(za, copy, zip_uint64_t(data.size()), 1);
        ok = ok && zip_file_add(za, name.c_str(), source, ZIP_FL_OVERWRITE) >= 0;
    }
    return zip_close(za) == 0 && ok;
}

// The cell's number format code, as the styles part names it; empty for the general one.
std::string numberFormatCode(const QString &fileName, const char *cell)
{
    const auto parts = test::PackageParts(fileName);
    const std::string id
        = formatOf(parts.at("xl/worksheets/sheet1.xml"), parts.at("xl/styles.xml"), cell)
              .numberFormat;
    pugi::xml_document styles;
    styles.load_buffer(parts.at("xl/styles.xml").constData(), parts.at("xl/styles.xml").size());
    return styles.select_node(("//numFmt[@numFmtId='" + id + "']").c_str())
        .node()
        .attribute("formatCode")
        .value();
}

// What a reader needs to read every cell: no character XML forbids (a reader refuses the file,
// another drops the rest of the sheet), no "nan", and a time format that a time keeps.
TEST_F(XlsxWorkbookTest, EveryCellIsOneAReaderTakes)
{
    {
        const std::unique_ptr<Workbook> book = OpenXlsxWorkbook(m_file);
        const QString name = u"Lind"_s + QChar(0x0B) + u"qvist"_s + QChar(0x01) + QChar(0xFFFE)
            + QChar(0xD800) + u" Berg"_s;
        book->writeText(0, 6, 1, name);
        book->writeText(0, 7, 1, u"Ann"_s + QChar(0) + u"Lee"_s);
        book->writeText(0, 8, 1, u"tab\tand\nline 😀"_s);
        book->writeNumber(0, 6, 2, std::nan(""));
        book->writeNumber(0, 7, 2, -std::numeric_limits<double>::infinity());
        book->writeNumber(0, 8, 2, 90.541 / 86400);
        book->setNumberFormat(0, CellRange::cell(8, 2), u"[hh]:mm:ss.000"_s);
        book->save();
    }
    const std::unique_ptr<Workbook> book = OpenXlsxWorkbook(m_file);
    EXPECT_EQ(book->cellText(0, 6, 1), u"Lindqvist Berg"_s);
    EXPECT_EQ(book->cellText(0, 7, 1), u"AnnLee"_s);
    EXPECT_EQ(book->cellText(0, 8, 1), u"tab\tand\nline 😀"_s);
    EXPECT_EQ(book->cellText(0, 6, 2), QString());
    EXPECT_EQ(book->cellText(0, 7, 2), QString());
    const auto parts = test::PackageParts(m_file);
    for (const char *name : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"}) {
        const QByteArray &xml = parts.at(name);
        EXPECT_FALSE(xml.contains("&#")) << name;
        EXPECT_FALSE(xml.contains("\xEF\xBF\xBE")) << name;
        EXPECT_FALSE(xml.contains("nan")) << name;
        EXPECT_FALSE(xml.contains("inf")) << name;
    }
    EXPECT_EQ(numberFormatCode(m_file, "B8"), "[hh]:mm:ss.000");
    EXPECT_EQ(numberFormatCode(m_file, "B2"), "0.000"); // the template's own stays
    // A sheet name XML cannot hold is refused.
    EXPECT_THROW(book->addSheet(u"S"_s + QChar(0xFFFE)), WorkbookError);
}

// A time or a name widens a column of the standard width to show whole; a column the template
// made wide enough stays.
TEST_F(XlsxWorkbookTest, WidenedColumnsShowTheirValuesWhole)
{
    {
        const std::unique_ptr<Workbook> book = OpenXlsxWorkbook(m_file);
        book->setColumnWidth(0, 5, 20);
        book->widenColumn(0, 3, 14); // standard width: widened
        book->widenColumn(0, 3, 5); // wide enough already
        book->widenColumn(0, 4, 6); // the standard width is wider
        book->widenColumn(0, 5, 14); // the template's 20 stays
        book->save();
    }
    const QByteArray laps = test::PackageParts(m_file).at("xl/worksheets/sheet1.xml");
    EXPECT_TRUE(laps.contains(R"(<col min="3" max="3" width="14.7109375" customWidth="1"/>)"))
        << laps.constData();
    EXPECT_FALSE(laps.contains(R"(<col min="4")"));
    EXPECT_TRUE(laps.contains(R"(<col min="5" max="5" width="20.7109375" customWidth="1"/>)"));
}

// The template's formula results are taken out when cells are written (they may read them);
// the workbook then asks for a full calculation when it is opened.
TEST_F(XlsxWorkbookTest, DroppedFormulaResultsAreComputedOnLoad)
{
    // The calculation settings as another producer writes them, without a full calculation.
    QByteArray workbookXml = test::PackageParts(m_file).at("xl/workbook.xml");
    workbookXml = QString::fromUtf8(workbookXml)
                      .replace(QRegularExpression(u"<calcPr[^>]*/>"_s),
                          u"<calcPr iterateCount=\"100\" refMode=\"A1\"/>"_s)
                      .toUtf8();
    ASSERT_TRUE(replaceParts(m_file, {{"xl/workbook.xml", workbookXml}}));
    writeRun();
    const auto parts = test::PackageParts(m_file);
    const QByteArray &gaps = parts.at("xl/worksheets/sheet2.xml");
    EXPECT_EQ(gaps.toStdString(), withoutCachedResults(gaps).toStdString());
    pugi::xml_document workbook;
    const QByteArray &xml = parts.at("xl/workbook.xml");
    ASSERT_TRUE(workbook.load_buffer(xml.constData(), size_t(xml.size())));
    const pugi::xml_node calc = workbook.child("workbook").child("calcPr");
    ASSERT_TRUE(calc);
    EXPECT_TRUE(calc.attribute("fullCalcOnLoad").as_bool());
    // It stands before the elements that follow it in the format.
    for (pugi::xml_node after = calc.next_sibling(); after; after = after.next_sibling())
        EXPECT_STRNE(after.name(), "definedNames");
}

// SpreadsheetML whose elements carry a prefix ("x:sheet") is the same workbook.
TEST_F(XlsxWorkbookTest, PrefixedElementsReadAndWriteAsTheSameWorkbook)
{
    auto parts = test::PackageParts(m_file);
    static const QRegularExpression element(u"<(/?)([A-Za-z][A-Za-z0-9]*)([ >/])"_s);
    std::map<std::string, QByteArray> prefixed;
    for (const char *name : {"xl/workbook.xml", "xl/worksheets/sheet1.xml",
             "xl/worksheets/sheet2.xml", "xl/sharedStrings.xml", "xl/styles.xml"}) {
        QString xml = QString::fromUtf8(parts.at(name));
        xml.replace(element, u"<\\1x:\\2\\3"_s);
        xml.replace(u"xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""_s,
            u"xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""_s);
        prefixed[name] = xml.toUtf8();
    }
    ASSERT_TRUE(prefixed.at("xl/workbook.xml").contains("<x:sheet "));
    ASSERT_TRUE(replaceParts(m_file, prefixed));

    writeRun();
    const std::unique_ptr<Workbook> book = OpenXlsxWorkbook(m_file);
    EXPECT_EQ(book->sheetNames(), (QStringList {u"Laps"_s, u"Gaps"_s, u"S01"_s}));
    EXPECT_EQ(book->cellText(0, 1, 1), u"LAP"_s);
    EXPECT_EQ(book->cellText(0, 3, 2), u"82"_s);
    EXPECT_EQ(book->cellText(0, 2, 3), u"007"_s);
    EXPECT_EQ(book->cellText(1, 2, 1), u"=Laps!B2*2"_s);
}

// A sheet that nests its elements without end is refused when it is read, with a message,
// before anything walks it.
TEST_F(XlsxWorkbookTest, SheetNestedTooDeepIsRefused)
{
    auto parts = test::PackageParts(m_file);
    QByteArray sheet = parts.at("xl/worksheets/sheet1.xml");
    const int depth = 1000000;
    QByteArray cell = "<row r=\"50\"><c r=\"A50\" t=\"inlineStr\"><is>";
    cell += QByteArray("<r>").repeated(depth) + QByteArray("</r>").repeated(depth);
    cell += "</is></c></row></sheetData>";
    sheet.replace("</sheetData>", cell);
    ASSERT_TRUE(replaceParts(m_file, {{"xl/worksheets/sheet1.xml", sheet}}));
    const QByteArray before = fileBytes(m_file);

    const std::unique_ptr<Workbook> book = OpenXlsxWorkbook(m_file);
    EXPECT_EQ(book->sheetNames().size(), 2);
    try {
        book->writeNumber(0, 50, 1, 1.0);
        ADD_FAILURE() << "the sheet was taken";
    } catch (const WorkbookError &error) {
        EXPECT_TRUE(error.reason().contains(u"deep"_s)) << qPrintable(error.reason());
    }
    book->writeNumber(1, 5, 1, 1.0); // the other sheet is sound
    book->save();
    EXPECT_EQ(OpenXlsxWorkbook(m_file)->cellText(1, 5, 1), u"1"_s);
}

TEST(WorkbookRules, RefusesBadCellsAndSheetNames)
{
    MemoryWorkbook book({u"Laps"_s});
    EXPECT_THROW(book.writeNumber(0, 0, 1, 1.0), WorkbookError);
    EXPECT_THROW(book.writeNumber(0, 1, 0, 1.0), WorkbookError);
    EXPECT_THROW(book.writeNumber(1, 1, 1, 1.0), WorkbookError);
    for (const QString &name :
        {u""_s, u"LAPS"_s, u"a/b"_s, u"x[1]"_s, u"'quoted'"_s, QString(32, u'x')})
        EXPECT_THROW(book.addSheet(name), WorkbookError) << qPrintable(name);
    EXPECT_EQ(book.addSheet(u"S01"_s), 1);
    EXPECT_EQ(book.sheetIndex(u"s01"_s), 1);
    EXPECT_EQ(book.sheetIndex(u"Gaps"_s), -1);
}

} // namespace
} // namespace vantrel
