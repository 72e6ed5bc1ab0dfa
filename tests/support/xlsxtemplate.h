#pragma once

#include <QByteArray>
#include <QString>

#include <xlsxwriter.h>
#include <zip.h>

#include <map>
#include <string>

namespace vantrel::test {

// A user's team workbook as the spreadsheet program would have saved it: sheets Laps and Gaps,
// a filled title cell, a number format, a frozen pane, a defined name, a chart on Gaps and a
// formula on Gaps that reads Laps (its cached result 0). True when written.
inline bool WriteTemplateWorkbook(const QString &fileName)
{
    const QByteArray name = fileName.toLocal8Bit();
    lxw_workbook *workbook = workbook_new(name.constData());
    if (!workbook)
        return false;
    lxw_worksheet *laps = workbook_add_worksheet(workbook, "Laps");
    lxw_worksheet *gaps = workbook_add_worksheet(workbook, "Gaps");
    lxw_format *title = workbook_add_format(workbook);
    format_set_bg_color(title, 0xC0C0C0);
    lxw_format *seconds = workbook_add_format(workbook);
    format_set_num_format(seconds, "0.000");
    worksheet_write_string(laps, 0, 0, "LAP", title);
    worksheet_write_string(laps, 0, 1, "Time", title);
    for (int lap = 1; lap <= 3; ++lap) {
        worksheet_write_number(laps, lxw_row_t(lap), 0, lap, nullptr);
        worksheet_write_number(laps, lxw_row_t(lap), 1, 80.0 + lap, seconds);
    }
    worksheet_freeze_panes(laps, 1, 0);
    workbook_define_name(workbook, "LapTimes", "=Laps!$B$2:$B$4");
    worksheet_write_string(gaps, 0, 0, "Double", nullptr);
    worksheet_write_formula(gaps, 1, 0, "=Laps!B2*2", nullptr);
    lxw_chart *chart = workbook_add_chart(workbook, LXW_CHART_LINE);
    chart_add_series(chart, nullptr, "=Laps!$B$2:$B$4");
    worksheet_insert_chart(gaps, 3, 3, chart);
    return workbook_close(workbook) == LXW_NO_ERROR;
}

// The sheets an export run writes into, as a user lays them out: "Team" with a formula that
// averages the lap-time column C from row 2 on (in V1) and a time format on it, "Cars" with the
// headings of the lap-time list's default cells in row 1, and a sheet per report. True when
// written.
inline bool WriteExportTemplate(const QString &fileName)
{
    const QByteArray name = fileName.toLocal8Bit();
    lxw_workbook *workbook = workbook_new(name.constData());
    if (!workbook)
        return false;
    lxw_worksheet *team = workbook_add_worksheet(workbook, "Team");
    lxw_worksheet *cars = workbook_add_worksheet(workbook, "Cars");
    for (const char *sheet : {"Fast", "Theory", "BestLap", "Sectors", "Tow", "Stint", "Average"})
        workbook_add_worksheet(workbook, sheet);
    lxw_format *time = workbook_add_format(workbook);
    format_set_num_format(time, "[hh]:mm:ss.000");
    worksheet_write_string(team, 0, 20, "Average", nullptr);
    worksheet_write_formula(team, 0, 21, "=AVERAGE(C2:C1000)", time);
    worksheet_freeze_panes(team, 1, 0);
    const char *headings[]
        = {"Car", "Lap", "Time", "S/F", "Flag", "Driver", "Elapsed", "P", "Diff", "Gap"};
    for (lxw_col_t c = 0; c < 10; ++c)
        worksheet_write_string(cars, 0, c, headings[c], nullptr);
    return workbook_close(workbook) == LXW_NO_ERROR;
}

// Every part of a package, unpacked, by name; empty when it cannot be read.
inline std::map<std::string, QByteArray> PackageParts(const QString &fileName)
{
    std::map<std::string, QByteArray> parts;
    zip_t *za = zip_open(fileName.toLocal8Bit().constData(), ZIP_RDONLY, nullptr);
    if (!za)
        return parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_file_t *f = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!f || zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0)
            break;
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        parts[st.name] = data;
    }
    zip_discard(za);
    return parts;
}

} // namespace vantrel::test
