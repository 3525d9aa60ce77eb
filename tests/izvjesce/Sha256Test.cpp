/*
 * Writes small files into a temporary folder and compares their SHA-256 digests with known values,
 * then checks how unreadable paths are reported. Failures are expected as DatotekaNijeCitljiva,
 * which carries the path and the kind of obstacle.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempDir.h"
#include "izvjesce/Izvjesce.h"
#include "digest/Sha256.h"

using namespace vetrano::izvjesce;
using namespace vetrano::digest;
using testsupport::TempDir;

// The digests are lowercase hex. An empty file has a digest of its own and is not an error, and
// the million bytes check that a digest carried over several reads comes out the same as for one
// piece.
TEST(Sha256, KnownDigestsIncludingAFileLongerThanOneRead) {
    TempDir dir;
    testsupport::writeFile(dir / "abc.txt", "abc");
    testsupport::writeFile(dir / "prazno.txt", "");
    testsupport::writeFile(dir / "milijun.txt", std::string(1000000, 'a'));
    EXPECT_EQ(sha256Datoteke(dir / "abc.txt"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Datoteke(dir / "prazno.txt"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Datoteke(dir / "milijun.txt"), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, TheFileIsNamedByItsOwnNameAndAMissingOneByItsPath) {
    TempDir dir;
    const std::string obrazac = dir / "Obrt Žuti.xls";
    testsupport::writeFile(obrazac, "abc");
    const DatotekaIzvjesca opis = opisiDatoteku(obrazac);
    EXPECT_EQ(opis.naziv, "Obrt Žuti.xls");
    EXPECT_EQ(opis.sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // Two paths that cannot be read as files: one that does not exist and the temporary folder
    // itself. Both the exception and its message must name the path.
    for (const std::string& nema : {dir / "nema.xls", dir.str()}) {
        try {
            sha256Datoteke(nema);
            FAIL() << nema;
        } catch (const DatotekaNijeCitljiva& e) {
            EXPECT_EQ(e.putanja(), nema);
            EXPECT_NE(std::string(e.what()).find(nema), std::string::npos);
        }
    }
}

#ifndef _WIN32
// A pipe would block the open and a device would never end: neither is read.
TEST(Sha256, OnlyARegularFileIsRead) {
    TempDir dir;
    const std::string cijev = dir / "cijev.xls";
    ASSERT_EQ(mkfifo(cijev.c_str(), 0600), 0);
    // Recording the failure without leaving the test lets the second path be tried even if the
    // first one was read.
    for (const std::string& path : {cijev, std::string("/dev/zero")}) {
        try {
            sha256Datoteke(path);
            ADD_FAILURE() << path;
        } catch (const DatotekaNijeCitljiva& e) {
            EXPECT_EQ(e.prepreka(), Prepreka::NijeDatoteka) << path;
        }
    }
}
#endif
