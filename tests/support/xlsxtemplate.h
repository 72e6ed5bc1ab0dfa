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
