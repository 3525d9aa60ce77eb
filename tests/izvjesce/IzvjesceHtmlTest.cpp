/*
 * Builds report structures in memory, renders them to HTML strings and reads the result back
 * through an XML parser, so the checks address cells and headings by XPath rather than by raw
 * text. Most tests start from the same nine-row fixture, change a field or two and render again;
 * raw string searches are kept for what must not occur anywhere in the page. The plain-text
 * messages, the index page and the naming of report files are checked against literal values. No
 * test reads or writes a file: the paths that appear are text only.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "Redci.h"
#include "izvjesce/IzvjesceHtml.h"

using namespace vetrano::izvjesce;
using vetrano::ValutaObrasca;

namespace {
// Holds an angle bracket pair, an ampersand and double quotes, so a name written to the page
// unescaped would break the parse or come back changed.
const std::string kNaziv = "Obrt <Vrh> & \"Sinovi\" d.o.o.";

using izvjesce_test::linija;

// Both totals and the count of added lines are set by hand instead of by izracunajZbrojeve, so a
// rendering test can give a sum line any difference it needs.
RedakIzvjesca zbroj(int red, double prosli, double prenesenih, double zasebno, int pribrojenih) {
    RedakIzvjesca r = izvjesce_test::zbrojniRedak(red, prosli);
    r.zbroj_prenesenih = prenesenih;
    r.zasebno_preracunat_zbroj = zasebno;
    r.pribrojenih_redaka = pribrojenih;
    return r;
}

// A converted form with one rounding difference (row 10), one equal total
// (row 14) and one total that misses a whole line (row 16).
Izvjesce izvjesce(ValutaObrasca preracun) {
    // Rows 11, 12, 15 and 18 carry an amount, rows 13 and 17 are empty, and rows 10, 14 and 16 are
    // sums. The summary counts expected further down follow from this mix, so a row added here
    // changes them too.
    Izvjesce i;
    i.zaglavlje.naziv_subjekta = kNaziv;
    i.zaglavlje.oib = "12345678903";
    i.zaglavlje.stara_godina = 2022;
    i.zaglavlje.nova_godina = 2023;
    i.zaglavlje.preracun = preracun;
    i.zaglavlje.vrijeme_izrade = {2026, 12, 15, 9, 5, 7};
    i.zaglavlje.ulaz = {"GFI-2022.xls", std::string(64, 'a')};
    i.zaglavlje.predlozak = {"GFI-2023-prazan.xls", std::string(64, 'b')};
    i.zaglavlje.rezultat = {"GFI-2023.xls", std::string(64, 'c')};
    i.listovi = {
        {"Bilanca",
         {zbroj(10, 15069.0, 2000.01, 2000.00, 2), linija(11, 7534.5, 1000.0), linija(12, 7534.56, 1000.01),
          linija(13, std::nullopt, std::nullopt), zbroj(14, -9301.5, -1234.5, -1234.5, 1), linija(15, -9301.5, -1234.5),
          zbroj(16, 100.0, 0.0, 13.27, 1), linija(17, std::nullopt, std::nullopt), linija(18, 12.5, 12.5)}}};
    // The mark goes to whichever row stands last, at present row 18, whose amount is 12.5 on both
    // sides. A row appended after it would take the mark away from the row the tests expect to
    // carry it.
    i.listovi[0].redci.back().bez_preracuna = true;
    i.provjera.provjereno = 5;
    return i;
}

// The page has to be well formed enough for an XML parser, with void elements closed and special
// characters escaped. Parsing also decodes the entities, so the tests compare with the original
// text. A failed parse is recorded with the 60 characters from the point where it stopped, and the
// test goes on with what was read.
pugi::xml_document parsiraj(const std::string& html) {
    pugi::xml_document doc;
    const pugi::xml_parse_result r = doc.load_string(html.c_str());
    EXPECT_TRUE(r) << r.description() << " at " << r.offset << ": " << html.substr(r.offset, 60);
    return doc;
}

// All text below the node, as a reader sees it with the line breaks left out.
std::string tekst(pugi::xml_node n) {
    // A text node ends the recursion; an element gives its children's texts in document order. A
    // line break element has no children and adds nothing, which is why expected values such as
    // "+1 centrazlika" run together without a space. A null node gives an empty string.
    if (n.type() == pugi::node_pcdata) return n.value();
    std::string t;
    for (pugi::xml_node c : n.children()) t += tekst(c);
    return t;
}

std::string celija(const pugi::xml_document& doc, int red, int stupac) {
    // Finds the row by the text of its first cell, then takes a column counted from 1. The first
    // match in document order wins, so row numbers must be unique across the sheets of a fixture.
    const std::string put =
        "//table[@class='iznosi']/tbody/tr[td[1]='" + std::to_string(red) + "']/td[" + std::to_string(stupac) + "]";
    const pugi::xpath_node n = doc.select_node(put.c_str());
    // Without this check a missing cell would pass as an empty one, since tekst returns an empty
    // string for both.
    EXPECT_TRUE(n) << put;
    return tekst(n.node());
}
}  // namespace

// Reads columns 3 to 6: last year's amount, the carried amount or total, the total converted on
// its own, and their difference.
TEST(IzvjesceHtml, SumLinesShowBothTotalsAndTheirDifferenceInCents) {
    const pugi::xml_document doc = parsiraj(napisiIzvjesceHtml(izvjesce(ValutaObrasca::Kuna)));

    EXPECT_TRUE(doc.select_node("//tr[@class='zbroj'][td[1]='10']"));
    EXPECT_FALSE(doc.select_node("//tr[@class='zbroj'][td[1]='11']"));
    // Row 10 gives 2000.01 - 2000.00, one cent, worded as rounding. Row 16 gives 0.00 - 13.27,
    // shown in euros with a request to check the lines. Row 14 has equal totals and an empty
    // difference cell. Amounts use a dot for thousands and a comma for decimals.
    const struct {
        int red;
        int stupac;
        const char* tekst;
    } cases[] = {
        {10, 3, "15.069,00"},
        {10, 4, "2.000,01"},
        {10, 5, "2.000,00"},
        {10, 6, "+1 centrazlika zbog zaokruživanja"},
        {14, 6, ""},
        {16, 6, "-13,27 €veća od mogućeg zaokruživanja: provjerite redke zbroja"},
        {12, 3, "7.534,56"},
        {12, 4, "1.000,01"},
        {15, 4, "-1.234,50"},
        {18, 4, "12,50bez preračuna"},
        {13, 3, ""},
        {13, 4, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(celija(doc, c.red, c.stupac), c.tekst) << c.red << "/" << c.stupac;

    // Joining the summary into one string checks the order of its lines as well, and lets an extra
    // or missing line fail the test. Row 14, whose totals agree, is counted under neither kind of
    // difference.
    std::string sazetak;
    for (const pugi::xpath_node& tr : doc.select_nodes("//section[@class='sazetak']/table/tr")) {
        sazetak += tekst(tr.node().child("th")) + "=" + tekst(tr.node().child("td")) + ";";
    }
    EXPECT_EQ(sazetak,
              "Preneseni redci=4;Prazni redci=2;Zbrojni redci s razlikom zbog zaokruživanja=1;"
              "Zbrojni redci s drugom razlikom=1;Provjera isporučenog obrasca=5 iznosa, sve točno;");
}

TEST(IzvjesceHtml, ASelfContainedPageThatEscapesEveryText) {
    Izvjesce i = izvjesce(ValutaObrasca::Kuna);
    // If this sheet name were written as it stands, it would close the table early and open a
    // script element.
    i.listovi[0].naziv = "RDG </table><script>";
    i.zaglavlje.ulaz.naziv = std::string("Obrt \x8A") + "uma\x01.xls";  // Windows-1250 Š and a control character
    const std::string html = napisiIzvjesceHtml(i);
    const pugi::xml_document doc = parsiraj(html);

    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
    // An escaped name reads "&lt;script" in the raw page, so this search finds only a real tag.
    // The search for "http" also rules out a namespace declaration.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("http"), std::string::npos);
    EXPECT_EQ(html.find("url("), std::string::npos);
    EXPECT_EQ(html.find("@import"), std::string::npos);
    EXPECT_FALSE(doc.select_node("//script | //link | //img | //iframe | //object | //*[@src]"));
    // Looking up a missing element gives pugixml's null node, whose child_value() is an empty
    // string, so the check fails without a crash. The same holds for the lookups below.
    EXPECT_NE(std::string(doc.select_node("//style").node().child_value()).find("size: A4"), std::string::npos);

    // The path goes from table straight to tr because an XML parser, unlike a browser, inserts no
    // tbody; adding one to the page would break this lookup.
    EXPECT_STREQ(doc.select_node("//table[@class='podaci']/tr[th='Obveznik']/td").node().child_value(), kNaziv.c_str());
    EXPECT_STREQ(doc.select_node("//h2[starts-with(., 'List')]").node().child_value(), "List RDG </table><script>");
    // The byte 0x8A comes out as Š in UTF-8. The control character 0x01, which XML 1.0 does not
    // allow even as a character reference, comes out as U+FFFD, the bytes EF BF BD.
    EXPECT_STREQ(doc.select_node("//table[@class='datoteke']/tbody/tr[1]/td[2]").node().child_value(),
                 "Obrt Šuma\xEF\xBF\xBD.xls");
    EXPECT_STREQ(doc.select_node("//html").node().attribute("lang").value(), "hr");
}

TEST(IzvjesceHtml, TheHeaderStatesTheCurrencyRule) {
    const pugi::xml_document kune = parsiraj(napisiIzvjesceHtml(izvjesce(ValutaObrasca::Kuna)));
    EXPECT_STREQ(kune.select_node("//table[@class='podaci']/tr[th='Iznosi']/td").node().child_value(),
                 "preračunato u eure po fiksnom tečaju 7,5345 kn za 1 €, svaki iznos zaokružen na cente, polovica "
                 "prema parnom");
    // The hour 9, minute 5 and second 7 are padded to two digits each.
    EXPECT_STREQ(kune.select_node("//table[@class='podaci']/tr[th='Izrađeno']/td").node().child_value(),
                 "15.12.2026. u 09:05:07");

    // The same amounts as in the kuna report; the header's currency setting is all that changes,
    // so each difference in wording comes from it.
    const std::string euri = napisiIzvjesceHtml(izvjesce(ValutaObrasca::Euro));
    const pugi::xml_document doc = parsiraj(euri);
    EXPECT_STREQ(doc.select_node("//table[@class='podaci']/tr[th='Iznosi']/td").node().child_value(),
                 "bez preračuna (iznosi su već u eurima)");
    EXPECT_EQ(euri.find("7,5345"), std::string::npos);
    // Without a conversion no difference comes from rounding.
    EXPECT_EQ(euri.find("zbog zaokruživanja"), std::string::npos);
    // In the kuna report this same 0.01 reads "+1 cent" and is put down to rounding. Here it is
    // given in euros, as last year's total not matching its lines.
    EXPECT_EQ(celija(doc, 10, 6), "+0,01 €prošlogodišnji zbroj nije jednak zbroju redaka");
}

TEST(IzvjesceHtml, VerificationDifferencesAreListedAndWorded) {
    Izvjesce i = izvjesce(ValutaObrasca::Kuna);
    // Each entry gives sheet, row, column, AOP mark, expected value and found value. Column 9 with
    // row 12 becomes I12, and column 3 with row 29 becomes C29. The second entry has no AOP mark,
    // expects text and finds an empty cell.
    i.provjera.razlike = {{"Bilanca", 12, 9, 4, 1000.01, 1000.02},
                          {"RefStr", 29, 3, std::nullopt, std::string("A & B"), std::monostate{}}};
    const pugi::xml_document doc = parsiraj(napisiIzvjesceHtml(i));
    const pugi::xpath_node_set redci = doc.select_nodes("//table[@class='razlike']/tbody/tr");
    ASSERT_EQ(redci.size(), 2u);
    std::string prvi;
    for (pugi::xml_node td : redci[0].node().children("td")) prvi += std::string(td.child_value()) + "|";
    EXPECT_EQ(prvi, "Bilanca|I12|12|4|1.000,01|1.000,02|");
    // Text is shown in quotes and an empty cell as a word in brackets, so that the two can be told
    // from amounts and from each other.
    EXPECT_STREQ(redci[1].node().select_node("td[5]").node().child_value(), "\"A & B\"");
    EXPECT_STREQ(redci[1].node().select_node("td[6]").node().child_value(), "(prazno)");
    EXPECT_STREQ(
        doc.select_node(
               "//section[@class='sazetak']/table/tr[th='Provjera isporučenog obrasca']/td/span[@class='netocno']")
            .node()
            .child_value(),
        "2 razlike");

    // The same differences as plain text, where the ampersand stays as it is. The AOP part is left
    // out of the second message because that entry has no mark.
    EXPECT_EQ(porukaProvjere(i.provjera), "Provjera isporučenog obrasca: 5 iznosa, 2 razlike");
    EXPECT_EQ(opisRazlike(i.provjera.razlike[0]),
              "Provjera isporučenog obrasca: list Bilanca, ćelija I12 (redak 12, AOP 4): očekivano 1.000,01, "
              "pronađeno 1.000,02");
    EXPECT_EQ(
        opisRazlike(i.provjera.razlike[1]),
        "Provjera isporučenog obrasca: list RefStr, ćelija C29 (redak 29): očekivano \"A & B\", pronađeno (prazno)");
    i.provjera.razlike.clear();
    EXPECT_EQ(porukaProvjere(i.provjera), "Provjera isporučenog obrasca: 5 iznosa, sve točno");
    // A failure to run the check takes precedence: provjereno is still 5, yet the message gives
    // the reason instead of a count.
    i.provjera.neuspjeh = "LibreOffice nije pokrenut";
    EXPECT_EQ(porukaProvjere(i.provjera), "Provjera isporučenog obrasca nije provedena: LibreOffice nije pokrenut");
}

TEST(IzvjesceHtml, TheIndexLinksEveryReportRelativelyAndPercentEncoded) {
    // An absolute folder, which on Windows needs its drive.
#ifdef _WIN32
    const std::string srv = "C:/srv";
#else
    const std::string srv = "/srv";
#endif
    KazaloIzvjesca k;
    k.mapa = srv + "/izlaz";
    k.vrijeme_izrade = {2026, 12, 15, 10, 0, 0};
    // The four entries cover a report in the page's own folder, a path that is already relative, a
    // report in a neighbouring folder and a form without a report.
    k.obrasci = {{"Obrt Žuti & sin.xls", IshodUKazalu::Konvertiran, srv + "/izlaz/Obrt Žuti & sin.izvjesce.html", ""},
                 {"a#b?.xls", IshodUKazalu::RazlikeUProvjeri, "pod mapa/a#b?.izvjesce.html", "Bilanca I12"},
                 {"drugi.xls", IshodUKazalu::Konvertiran, srv + "/drugo/drugi.izvjesce.html", ""},
                 {"pokvaren.xls", IshodUKazalu::NijeKonvertiran, "", "GREŠKA Ne postoji ulazna datoteka"}};
    const std::string html = napisiKazaloHtml(k);
    const pugi::xml_document doc = parsiraj(html);

    std::vector<std::string> href;
    for (const pugi::xpath_node& a : doc.select_nodes("//a")) href.push_back(a.node().attribute("href").value());
    // Links are relative to k.mapa: the first loses the folder, the third climbs out of it with
    // "..". Ž becomes its two UTF-8 bytes, %C5%BD. A bare # or ? would start a fragment or a
    // query, so both are encoded, while the slash between folders stays.
    EXPECT_EQ(href, (std::vector<std::string>{"Obrt%20%C5%BDuti%20%26%20sin.izvjesce.html",
                                              "pod%20mapa/a%23b%3F.izvjesce.html", "../drugo/drugi.izvjesce.html"}));
    const pugi::xpath_node_set redci = doc.select_nodes("//table[@class='kazalo']/tbody/tr");
    ASSERT_EQ(redci.size(), 4u);
    EXPECT_STREQ(redci[3].node().select_node("td[1]").node().child_value(), "pokvaren.xls");
    EXPECT_FALSE(redci[3].node().select_node(".//a"));
    // A form whose check found differences keeps its link but is worded as not converted, so the
    // count below is 2 of 4 although three forms have reports.
    EXPECT_STREQ(redci[1].node().select_node("td[2]/span").node().child_value(),
                 "Nije konvertiran: isporučeni obrazac se razlikuje od zapisanog");
    EXPECT_STREQ(doc.select_node("//table[@class='podaci']/tr[th='Konvertirano']/td").node().child_value(), "2 od 4");
    EXPECT_EQ(html.find("http"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
}

// The ending .xls is replaced whatever its case; any other name gets the report's ending added. So
// firma.xlsx keeps its extension, and the dot in the folder mapa.v2 is not taken for one.
TEST(IzvjesceHtml, TheReportIsNamedAfterTheResult) {
    EXPECT_EQ(nazivIzvjesca("/srv/izlaz/Firma.xls"), "/srv/izlaz/Firma.izvjesce.html");
    EXPECT_EQ(nazivIzvjesca("FIRMA.XLS"), "FIRMA.izvjesce.html");
    EXPECT_EQ(nazivIzvjesca("mapa.v2/firma"), "mapa.v2/firma.izvjesce.html");
    EXPECT_EQ(nazivIzvjesca("firma.xlsx"), "firma.xlsx.izvjesce.html");
}

#ifdef _WIN32
// The batch page's links on Windows: backslashes or slashes, drive letters, a
// report on another drive than the page.
TEST(IzvjesceHtml, PoveznicaNaWindowsima) {
    struct Slucaj {
        const char* mapa;
        const char* datoteka;
        const char* poveznica;
    };
    // Backslashes and slashes may be mixed between folder and file, and the link has slashes. No
    // relative path leads from C: to D:, so the last case needs an absolute file URL, in which the
    // drive's colon is not encoded.
    const Slucaj slucajevi[] = {
        {"C:\\Obrasci\\novi", "C:\\Obrasci\\novi\\Obrt Žuti.izvjesce.html", "Obrt%20%C5%BDuti.izvjesce.html"},
        {"C:/Obrasci/novi", "C:\\Obrasci\\novi\\podmapa\\a.izvjesce.html", "podmapa/a.izvjesce.html"},
        {"C:\\Obrasci\\novi", "C:\\Obrasci\\stari\\a.izvjesce.html", "../stari/a.izvjesce.html"},
        {"C:\\Obrasci", "D:\\Đurđa\\a.izvjesce.html", "file:///D:/%C4%90ur%C4%91a/a.izvjesce.html"},
    };
    for (const auto& s : slucajevi) EXPECT_EQ(poveznica(s.mapa, s.datoteka), s.poveznica) << s.datoteka;
    EXPECT_EQ(nazivIzvjesca("C:\\Obrasci\\Firma.XLS"), "C:\\Obrasci\\Firma.izvjesce.html");
}
#endif
