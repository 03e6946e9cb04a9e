// Catalogs: reading IFF CTLG files with every length checked, the user's
// languages, finding catalogs under PROGDIR: and LOCALE:, the script's
// catalog and the player's own, which replaces the built-in message texts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/files/assigns.h"
#include "platform/locale/catalogs.h"
#include "platform/locale/messages.h"
#include "tests/player/support/catalog_writer.h"
#include "tests/player/support/environment_setting.h"
#include "tests/player/support/player_run.h"
#include "tests/player/support/temp_dir.h"

namespace {

// The locale variables for one test, unset until Set; the old values come back.
class LocaleEnvironment {
 public:
  // Unset variables for null values.
  void Set(const char* language, const char* lcAll, const char* lcMessages, const char* lang) {
    // Each setting is changed independently, so a case can leave LANGUAGE unset while LANG is set,
    // as the language tests below need.
    language_.Set(language);
    lcAll_.Set(lcAll);
    lcMessages_.Set(lcMessages);
    lang_.Set(lang);
  }

 private:
  // Each EnvironmentSetting is created with a null value, so all four variables start unset for
  // the test.
  EnvironmentSetting language_{"LANGUAGE", nullptr}, lcAll_{"LC_ALL", nullptr}, lcMessages_{"LC_MESSAGES", nullptr},
      lang_{"LANG", nullptr};
};

// Parses from memory; the returned catalog must be released with FreeCatalog.
zvCatalog* Parse(const Bytes& bytes) { return ParseCatalog(bytes.data(), bytes.size()); }

Bytes GermanCatalog() {
  // Ids are given out of order, id 5 has an empty text and 0xFFFFFFFF is read back as id -1. The
  // version "3.1" yields version 3.
  return CatalogWriter()
      .Version("$VER: Zorvane.catalog 3.1 (22.03.08)")
      .Language("deutsch")
      .CodeSet(0)
      .Strings({{95, "fertig"}, {13, "Kein Speicher mehr!"}, {5, ""}, {0xFFFFFFFFu, "minus eins"}})
      .Build();
}

// Every text of a parsed catalog lies in its block and is terminated there.
void ExpectSound(const zvCatalog* c) {
  // EXPECT_EQ on two char pointers compares addresses, so every stored text must be found by its
  // own id as that very entry. The strictly rising ids prove that the table is sorted and holds no
  // duplicate, and -1 from 0xFFFFFFFF sorts first.
  for (int32_t i = 0; i < c->count; i++) {
    EXPECT_EQ(GetCatalogStr(c, c->strings[i].id, nullptr), c->strings[i].text);
    if (i > 0) {
      EXPECT_LT(c->strings[i - 1].id, c->strings[i].id);
    }
  }
}

// ---- Reading ---------------------------------------------------------------------

TEST(CatalogFile, TextsAreFoundByIdInAnyOrder) {
  zvCatalog* c = Parse(GermanCatalog());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->version, 3);
  EXPECT_EQ(c->codeSet, 0);
  EXPECT_EQ(c->count, 4);
  EXPECT_STREQ(GetCatalogStr(c, 13, "Out of memory!"), "Kein Speicher mehr!");
  EXPECT_STREQ(GetCatalogStr(c, 95, "done"), "fertig");
  // A found id returns its text even when empty; the default is used only when the id is absent
  // (ids 14 and 96).
  EXPECT_STREQ(GetCatalogStr(c, 5, "five"), "");  // an empty translation is a translation
  EXPECT_STREQ(GetCatalogStr(c, -1, "x"), "minus eins");
  EXPECT_STREQ(GetCatalogStr(c, 14, "default"), "default");
  EXPECT_EQ(GetCatalogStr(c, 96, nullptr), nullptr);
  ExpectSound(c);
  FreeCatalog(c);
  // Lookup in a null catalog yields the default, and FreeCatalog accepts null as well.
  EXPECT_STREQ(GetCatalogStr(nullptr, 13, "Out of memory!"), "Out of memory!");
  FreeCatalog(nullptr);
}

TEST(CatalogFile, TheFirstTextOfAnIdWinsAcrossChunks) {
  // Id 7 appears three times over two STRS chunks and only the first text is kept, so count is 3
  // (ids 7, 3 and 2). If the odd-length ANNO chunk's pad byte were not skipped, the second STRS
  // would be read one byte off.
  zvCatalog* c = Parse(CatalogWriter()
                           .Strings({{7, "first"}, {3, "three"}, {7, "second"}})
                           .Chunk("ANNO", {'x', 'y', 'z'})  // unknown, odd length: skipped with its pad byte
                           .Strings({{7, "third"}, {2, "two"}})
                           .Build());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->count, 3);
  EXPECT_STREQ(GetCatalogStr(c, 7, nullptr), "first");
  EXPECT_STREQ(GetCatalogStr(c, 2, nullptr), "two");
  EXPECT_STREQ(GetCatalogStr(c, 3, nullptr), "three");
  ExpectSound(c);
  FreeCatalog(c);
}

TEST(CatalogFile, TextsWithoutTerminatorOrPaddingAndEmptyCatalogs) {
  // A text whose length has no terminator, and a last text without its padding.
  Bytes strs;
  // Raw STRS entries are a big-endian id, a big-endian length and then the bytes. "abcd" fills its
  // length with no zero, and "xy" ends the chunk with no padding after it.
  AppendBE32(strs, 1);
  AppendBE32(strs, 4);
  strs.insert(strs.end(), {'a', 'b', 'c', 'd'});
  AppendBE32(strs, 2);
  AppendBE32(strs, 2);
  strs.insert(strs.end(), {'x', 'y'});
  zvCatalog* c = Parse(CatalogWriter().Chunk("STRS", strs).Build());
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(GetCatalogStr(c, 1, nullptr), "abcd");
  EXPECT_STREQ(GetCatalogStr(c, 2, nullptr), "xy");
  FreeCatalog(c);

  // A zero byte ends a text early.
  Bytes early;
  // The length says 8 bytes, but the text stops at the zero, so lookup gives "on" and the trailing
  // x bytes are ignored.
  AppendBE32(early, 9);
  AppendBE32(early, 8);
  early.insert(early.end(), {'o', 'n', 0, 'x', 'x', 'x', 'x', 'x'});
  c = Parse(CatalogWriter().Chunk("STRS", early).Build());
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(GetCatalogStr(c, 9, nullptr), "on");
  FreeCatalog(c);

  // A catalog with no STRS chunk is still valid; every lookup falls back to the default.
  c = Parse(CatalogWriter().Version("$VER: empty.catalog 2.0").Build());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->count, 0);
  EXPECT_STREQ(GetCatalogStr(c, 0, "d"), "d");
  FreeCatalog(c);
}

TEST(CatalogFile, Utf8CatalogsBecomeLatin1) {
  const struct {
    const char* utf8;
    const char* latin1;
  } cases[] = {
      {"Schlie\xC3\x9F" "en", "Schlie\xDF" "en"},
      {"fran\xC3\xA7" "ais \xC3\xBF", "fran\xE7" "ais \xFF"},
      {"\xE2\x82\xAC 5", "? 5"},            // the euro sign is beyond Latin-1
      {"\xF0\x9F\x98\x80!", "?!"},          // so is everything beyond the first plane
      {"a\xC3", "a?"},                      // cut sequence at the end
      {"a\xC3z", "a?z"},                    // missing continuation byte
      {"\xC0\xAF/", "?" "?/"},                 // overlong form
      {"\x80\xBF", "??"},                   // stray continuation bytes
  };
  for (const auto& t : cases) {
    // The code set may come after the texts.
    zvCatalog* c = Parse(CatalogWriter().Strings({{1, t.utf8}}).CodeSet(ZV_CODESET_UTF8).Build());
    ASSERT_NE(c, nullptr) << t.utf8;
    EXPECT_STREQ(GetCatalogStr(c, 1, nullptr), t.latin1) << t.utf8;
    FreeCatalog(c);
    // Latin-1 catalogs keep their bytes.
    c = Parse(CatalogWriter().CodeSet(ZV_CODESET_LATIN1).Strings({{1, t.utf8}}).Build());
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(GetCatalogStr(c, 1, nullptr), t.utf8);
    FreeCatalog(c);
  }
}

// The version is the whole number after the catalog name that follows "$VER:", read up to the dot.
// Text before "$VER:" is allowed. A missing number, a non-digit or a value too big for int32 gives
// 0, as does a catalog with no version chunk at all.
TEST(CatalogFile, VersionComesFromTheVersionString) {
  const struct {
    const char* fver;
    int32_t version;
  } cases[] = {
      {"$VER: Zorvane.catalog 40.12 (1.1.2024)", 40},
      {"$VER:   a.catalog   7", 7},
      {"junk $VER: a.catalog 9.0", 9},
      {"$VER: a.catalog", 0},
      {"$VER: a.catalog x.1", 0},
      {"version 5", 0},
      {"$VER: a.catalog 99999999999", 0},  // does not fit
  };
  for (const auto& t : cases) {
    zvCatalog* c = Parse(CatalogWriter().Version(t.fver).Build());
    ASSERT_NE(c, nullptr) << t.fver;
    EXPECT_EQ(c->version, t.version) << t.fver;
    FreeCatalog(c);
  }
  zvCatalog* c = Parse(CatalogWriter().Build());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->version, 0);
  FreeCatalog(c);
}

// ---- Damaged catalogs --------------------------------------------------------------

void PutBE32(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v >> 24);
  b[at + 1] = uint8_t(v >> 16);
  b[at + 2] = uint8_t(v >> 8);
  b[at + 3] = uint8_t(v);
}

TEST(DamagedCatalog, EveryBrokenRuleRefusesTheWholeFile) {
  const Bytes good = CatalogWriter().CodeSet(0).Strings({{1, "one"}, {2, "two"}}).Build();
  // Offsets in good: FORM 0, size 4, CTLG 8, CSET 12, its length 16, data 20..51,
  // STRS 52, its length 56, first text id 60, its length 64, text 68.
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  // Each case is a copy of good with one change, so any refusal is caused by that change alone.
  auto with = [&](const char* what, auto change) {
    Bytes b = good;
    change(b);
    cases.push_back({what, b});
  };
  with("no FORM", [](Bytes& b) { b[3] = 'X'; });
  with("no CTLG", [](Bytes& b) { b[11] = 'X'; });
  with("FORM size below 4", [](Bytes& b) { PutBE32(b, 4, 3); });
  // The FORM size counts the bytes after offset 8, so size() - 8 is exact and size() - 7 claims
  // one byte more than the file holds.
  with("FORM size beyond the file", [&](Bytes& b) { PutBE32(b, 4, uint32_t(good.size() - 7)); });
  with("FORM size huge", [](Bytes& b) { PutBE32(b, 4, 0xFFFFFFFFu); });
  with("chunk length beyond the FORM", [&](Bytes& b) { PutBE32(b, 56, uint32_t(good.size())); });
  // A length near the 32-bit maximum checks that offset plus length is not allowed to wrap around
  // to a small value.
  with("chunk length huge", [](Bytes& b) { PutBE32(b, 16, 0xFFFFFFF8u); });
  with("text length beyond its chunk", [](Bytes& b) { PutBE32(b, 64, 200); });
  with("text length huge", [](Bytes& b) { PutBE32(b, 64, 0xFFFFFFFFu); });
  // The good CSET carries 32 bytes of data (20..51), so this case replaces the file with one whose
  // CSET has only 2.
  with("code set too short", [](Bytes& b) {
    Bytes c = CatalogWriter().Chunk("CSET", {0, 0}).Strings({{1, "one"}}).Build();
    b = c;
  });
  with("trailing bytes in the texts", [](Bytes& b) {
    Bytes strs = StringsChunkData({{1, "one"}});
    // Five bytes follow the last text, too few for another 8-byte id and length header, and they
    // must not be silently dropped.
    strs.insert(strs.end(), {0, 0, 0, 1, 0});
    b = CatalogWriter().Chunk("STRS", strs).Build();
  });
  with("chunk header cut", [](Bytes& b) {
    b.insert(b.end(), {'S', 'T', 'R'});
    // The FORM size is raised to cover the three stray bytes, so only the cut chunk header itself
    // is at fault.
    PutBE32(b, 4, uint32_t(b.size() - 8));
  });
  // Eleven bytes, one short of the 12-byte FORM, size and CTLG header.
  cases.push_back({"too short for a header", {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'C', 'T', 'L'}});
  cases.push_back({"nothing", {}});
  for (const Case& c : cases) EXPECT_EQ(Parse(c.bytes), nullptr) << c.what;
  // Null data with a nonzero size is refused rather than read.
  EXPECT_EQ(ParseCatalog(nullptr, 100), nullptr);
  // The unchanged file still parses, so each refusal above is due to its change.
  zvCatalog* ok = Parse(good);
  ASSERT_NE(ok, nullptr);
  FreeCatalog(ok);
}

TEST(DamagedCatalog, EveryTruncationIsRefused) {
  const Bytes good = GermanCatalog();
  // Every strict prefix leaves the FORM size pointing past the end of the data.
  for (size_t n = 0; n < good.size(); n++) {
    Bytes cut(good.begin(), good.begin() + long(n));
    EXPECT_EQ(Parse(cut), nullptr) << n;
  }
}

TEST(DamagedCatalog, TruncatedBodiesWithAMatchingFormSizeNeverReadOutside) {
  // The FORM size is made to fit the cut, so the chunks themselves must be
  // checked; a cut at a chunk boundary leaves a valid, shorter catalog.
  const Bytes good = GermanCatalog();
  int accepted = 0;
  // 12 is the smallest cut that still holds the FORM, size and CTLG header that PutBE32 rewrites.
  for (size_t n = 12; n <= good.size(); n++) {
    Bytes cut(good.begin(), good.begin() + long(n));
    PutBE32(cut, 4, uint32_t(n - 8));
    zvCatalog* c = Parse(cut);
    if (c != nullptr) {
      accepted++;
      ExpectSound(c);
      FreeCatalog(c);
    }
  }
  EXPECT_GT(accepted, 3);  // the cuts after FVER, LANG, CSET and the whole file at least
}

TEST(DamagedCatalog, CorruptedBytesNeverCrash) {
  const Bytes good = GermanCatalog();
  // The fixed seed makes the 4000 damaged files, each with one to four random bytes overwritten,
  // the same on every run.
  std::mt19937 random(20240229);
  for (int round = 0; round < 4000; round++) {
    Bytes b = good;
    int changes = 1 + int(random() % 4);
    for (int i = 0; i < changes; i++) b[random() % b.size()] = uint8_t(random());
    zvCatalog* c = Parse(b);
    // A damaged file may still parse. Whatever is accepted must pass ExpectSound, and a crash or
    // read outside the buffer would fail the test.
    if (c != nullptr) {
      ExpectSound(c);
      FreeCatalog(c);
    }
  }
}

TEST(CatalogFileOnDisk, OnlyRegularFilesOfBoundedSizeAreRead) {
  TempDir dir;
  std::string path = dir.Write("ok.catalog", GermanCatalog());
  zvCatalog* c = OpenCatalogFile(path.c_str());
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(GetCatalogStr(c, 95, nullptr), "fertig");
  FreeCatalog(c);

  EXPECT_EQ(OpenCatalogFile(dir.File("missing.catalog").c_str()), nullptr);
  EXPECT_EQ(OpenCatalogFile(dir.path().c_str()), nullptr);  // a directory

  // A catalog beyond the size limit is refused without being read (sparse file).
  std::string big = dir.File("big.catalog");
  Bytes head = GermanCatalog();
  // The valid catalog is written first and the file is then extended by ftruncate to one byte past
  // ZV_MAX_CATALOG_FILE_SIZE. Its contents are sound, so the refusal can only come from the size.
  int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, head.data(), head.size()), ssize_t(head.size()));
  ASSERT_EQ(ftruncate(fd, off_t(ZV_MAX_CATALOG_FILE_SIZE) + 1), 0);
  close(fd);
  EXPECT_EQ(OpenCatalogFile(big.c_str()), nullptr);
}

// ---- Languages ---------------------------------------------------------------------

TEST(CatalogLanguages, EntriesMapToCatalogLanguageNames) {
  // Matching ignores case and drops the territory, code set and @ modifier. A catalog language
  // name is accepted as it stands, and C and POSIX map to english. Names come back in UTF-8
  // (français). Unknown entries, path-like entries and overlong entries give null.
  const struct {
    const char* entry;
    const char* name;  // null: no language we know
  } cases[] = {
      {"de", "deutsch"},
      {"de_AT.UTF-8", "deutsch"},
      {"DE", "deutsch"},
      {"fr_CH@euro", "fran\xC3\xA7" "ais"},
      {"nb_NO", "norsk"},
      {"pt_BR", "portugu\xC3\xAAs"},
      {"deutsch", "deutsch"},
      {"en_GB.UTF-8", "english"},
      {"C", "english"},
      {"C.UTF-8", "english"},
      {"POSIX", "english"},
      {"xx_YY", nullptr},
      {"", nullptr},
      {"../../etc", nullptr},
      {"a-very-long-entry-that-is-no-language-at-all-and-goes-on", nullptr},
  };
  for (const auto& t : cases) {
    const char* name = CatalogLanguageName(t.entry);
    if (t.name == nullptr)
      EXPECT_EQ(name, nullptr) << t.entry;
    else
      EXPECT_STREQ(name, t.name) << t.entry;
  }
}

TEST(CatalogLanguages, TheEnvironmentGivesThePreferredLanguages) {
  // A non-empty LANGUAGE is a colon list that wins over the rest. Unknown entries are skipped,
  // repeats are dropped and english ends the list. Otherwise the first non-empty one of LC_ALL,
  // LC_MESSAGES and LANG gives the single language. An english result yields an empty list, as
  // with LC_ALL=C.
  const struct {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    std::vector<std::string> names;
  } cases[] = {
      {"de:fr", nullptr, nullptr, "it_IT", {"deutsch", "fran\xC3\xA7" "ais"}},
      {"fr:en:de", nullptr, nullptr, nullptr, {"fran\xC3\xA7" "ais"}},  // English ends the list
      {"xx:de:de_AT:", nullptr, nullptr, nullptr, {"deutsch"}},           // unknown skipped, no repeats
      {"", nullptr, nullptr, "de_DE.UTF-8", {"deutsch"}},                  // empty LANGUAGE counts as unset
      {nullptr, "C", "it_IT", "de_DE", {}},                                // LC_ALL first
      {nullptr, nullptr, "it_IT", "de_DE", {"italiano"}},                  // then LC_MESSAGES
      {nullptr, "", "", "sv_SE", {"svenska"}},                             // then LANG
      {nullptr, nullptr, nullptr, nullptr, {}},
  };
  for (const auto& t : cases) {
    // A fresh environment for each case; its destructor puts the previous values back before the
    // next one.
    LocaleEnvironment env;
    env.Set(t.language, t.lcAll, t.lcMessages, t.lang);
    const char* names[ZV_MAX_CATALOG_LANGUAGES];
    int n = PreferredCatalogLanguages(names, ZV_MAX_CATALOG_LANGUAGES);
    std::vector<std::string> got(names, names + n);
    EXPECT_EQ(got, t.names) << (t.language != nullptr ? t.language : "-");
  }
  LocaleEnvironment env;
  env.Set("de:fr:it", nullptr, nullptr, nullptr);
  const char* two[2];
  // The count is capped at the capacity given, here two of three languages.
  EXPECT_EQ(PreferredCatalogLanguages(two, 2), 2);
}

// ---- Finding catalogs, the script's catalog and the player's --------------------------

class CatalogPlaces : public ::testing::Test {
 protected:
  void SetUp() override {
    // Points the LOCALE: assign at locale_ and PROGDIR: at program_, the two places a catalog is
    // looked up.
    std::string assigns = "LOCALE=" + locale_.path();
    ASSERT_EQ(SetUserAssigns(assigns.c_str()), 1);
    ASSERT_TRUE(SetProgramDirectory(program_.path().c_str()));
  }
  void TearDown() override {
    // The script and player catalogs are process-wide, so they are closed here; otherwise one
    // test's catalog would serve texts in the next.
    CloseScriptCatalog();
    ClosePlayerCatalog();
    SetUserAssigns("");
    SetProgramDirectory(nullptr);
  }
  // Only the number after the name matters, since OpenLocaleCatalog compares its version argument
  // against it.
  Bytes Catalog(const std::string& version, std::vector<CatalogText> texts) {
    return CatalogWriter().Version("$VER: test.catalog " + version).Strings(texts).Build();
  }
  TempDir locale_;
  TempDir program_;
  LocaleEnvironment env_;
};

TEST_F(CatalogPlaces, TheFirstPreferredLanguageWithTheCatalogIsTaken) {
  InstallCatalog(locale_.path(), "deutsch", "app.catalog", Catalog("2.0", {{1, "eins"}}));
  InstallCatalog(locale_.path(), "italiano", "app.catalog", Catalog("2.0", {{1, "uno"}}));
  const struct {
    const char* languages;
    const char* name;
    int32_t version;
    const char* text;  // null: no catalog
  } cases[] = {
      {"de", "app.catalog", 0, "eins"},
      {"fr:it:de", "app.catalog", 0, "uno"},
      {"en:de", "app.catalog", 0, nullptr},  // English is built in
      {"sv", "app.catalog", 0, nullptr},
      {"de", "app.catalog", 2, "eins"},
      {"de", "app.catalog", 3, nullptr},     // only the version asked for
      {"de", "other.catalog", 0, nullptr},
      {"de", "", 0, nullptr},
  };
  for (const auto& t : cases) {
    env_.Set(t.languages, nullptr, nullptr, nullptr);
    zvCatalog* c = OpenLocaleCatalog(t.name, t.version);
    if (t.text == nullptr) {
      EXPECT_EQ(c, nullptr) << t.languages << " " << t.name;
    } else {
      ASSERT_NE(c, nullptr) << t.languages << " " << t.name;
      EXPECT_STREQ(GetCatalogStr(c, 1, nullptr), t.text);
    }
    // FreeCatalog is called even on null results, which it accepts.
    FreeCatalog(c);
  }
}

TEST_F(CatalogPlaces, ProgramDirectoryComesBeforeLocale) {
  env_.Set("de", nullptr, nullptr, nullptr);
  InstallCatalog(locale_.path(), "deutsch", "app.catalog", Catalog("1.0", {{1, "aus LOCALE"}}));
  InstallCatalog(program_.path(), "deutsch", "app.catalog", Catalog("1.0", {{1, "aus PROGDIR"}}));
  zvCatalog* c = OpenLocaleCatalog("app.catalog", 0);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(GetCatalogStr(c, 1, nullptr), "aus PROGDIR");
  FreeCatalog(c);
  // A damaged catalog in PROGDIR: lets the one in LOCALE: serve.
  InstallCatalog(program_.path(), "deutsch", "app.catalog", {'F', 'O', 'R', 'M', 0, 0});
  c = OpenLocaleCatalog("app.catalog", 0);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(GetCatalogStr(c, 1, nullptr), "aus LOCALE");
  FreeCatalog(c);
}

TEST_F(CatalogPlaces, TheScriptCatalogServesUntilClosedOrReplaced) {
  env_.Set("de", nullptr, nullptr, nullptr);
  InstallCatalog(locale_.path(), "deutsch", "app.catalog", Catalog("1.0", {{1, "eins"}, {2, "zwei"}}));
  EXPECT_STREQ(GetScriptCatalogText(1, "one"), "one");
  // Without an open catalog, and for ids it lacks, the default passed in is returned.
  OpenScriptCatalog("app.catalog", 0);
  EXPECT_STREQ(GetScriptCatalogText(1, "one"), "eins");
  EXPECT_STREQ(GetScriptCatalogText(3, "three"), "three");
  CloseScriptCatalog();
  EXPECT_STREQ(GetScriptCatalogText(2, "two"), "two");
  CloseScriptCatalog();  // twice is harmless
  OpenScriptCatalog("app.catalog", 0);
  // Opening replaces the current catalog even when the new one is not found, leaving no catalog
  // open.
  OpenScriptCatalog("missing.catalog", 0);  // closes the open one; no error
  EXPECT_STREQ(GetScriptCatalogText(1, "one"), "one");
}

TEST_F(CatalogPlaces, ThePlayerCatalogReplacesMessageTexts) {
  env_.Set("de", nullptr, nullptr, nullptr);
  // The player looks for its own catalog as Zorvane/Zorvane.catalog in the language directory.
  InstallCatalog(locale_.path(), "deutsch", "Zorvane/Zorvane.catalog",
                 Catalog("3.1", {{13, "Kein Speicher mehr!"}, {116, "Zeichensatz %s (%ld) fehlt!"}}));
  char out[ZV_ERROR_MESSAGE_SIZE];
  OpenPlayerCatalog();
  // In this setup, error 1000's text is taken from catalog id 13, and MSG_CANNOT_OPEN_FONT from id
  // 116.
  EXPECT_STREQ(FormatErrorText(1000, out, sizeof out), "Kein Speicher mehr!");
  EXPECT_STREQ(LookupCatalogText(MSG_CANNOT_OPEN_FONT), "Zeichensatz %s (%ld) fehlt!");
  EXPECT_STREQ(LookupCatalogText(MSG_DONE), "done");  // not translated
  ClosePlayerCatalog();
  // After closing, the built-in English text is back.
  EXPECT_STREQ(FormatErrorText(1000, out, sizeof out), "Out of memory!");
}

TEST_F(CatalogPlaces, ADamagedPlayerCatalogLeavesTheBuiltInTexts) {
  env_.Set("de", nullptr, nullptr, nullptr);
  Bytes bytes = Catalog("3.1", {{13, "Kein Speicher mehr!"}});
  // Cutting three bytes makes the whole catalog refused, so not even its valid texts are used.
  bytes.erase(bytes.end() - 3, bytes.end());
  InstallCatalog(locale_.path(), "deutsch", "Zorvane/Zorvane.catalog", bytes);
  OpenPlayerCatalog();
  char out[ZV_ERROR_MESSAGE_SIZE];
  EXPECT_STREQ(FormatErrorText(1000, out, sizeof out), "Out of memory!");
}

// ---- Through the player program ---------------------------------------------------

TEST(CatalogProgram, TheReportSpeaksTheCatalogsLanguage) {
  TempDir dir;
  LocaleEnvironment env;
  env.Set("de", nullptr, nullptr, nullptr);
  // The player runs as a separate program, so LOCALE: is given through the ZV_ASSIGNS environment
  // variable instead of SetUserAssigns.
  EnvironmentSetting assigns("ZV_ASSIGNS", ("LOCALE=" + dir.File("locale")).c_str());
  const Bytes german = CatalogWriter()
                           .Version("$VER: Zorvane.catalog 3.1 (22.03.08)")
                           .Language("deutsch")
                           .CodeSet(ZV_CODESET_UTF8)
                           .Strings({{89, "Division durch Null!"}, {92, "aktuelle Zeile"}, {194, "Datei"}})
                           .Build();
  InstallCatalog(dir.File("locale"), "deutsch", "Zorvane/Zorvane.catalog", german);
  dir.Write("err.zva", SimpleApplet("local a = 1\nlocal b = a / 0\n", "err.zvs"));

  PlayerRun run = RunPlayerProgram({dir.File("err.zva"), "-DEBUGDEVICE", "1"});
  // With -DEBUGDEVICE 1, the error goes to standard output as "@_zverror2:" followed by the source
  // name, '*' and the translated message (catalog id 89).
  EXPECT_EQ(run.output, "@_zverror2:err.zvs*Division durch Null!\n");
  run = RunPlayerProgram({dir.File("err.zva")});
  // Without the debug device, the report goes to standard error and also uses the translated
  // labels from ids 194 and 92.
  EXPECT_NE(run.errors.find("Division durch Null!\nDatei: err.zvs (aktuelle Zeile: 2)"), std::string::npos)
      << run.errors;

  // English speakers, and a damaged catalog, get the built-in texts.
  env.Set("en", nullptr, nullptr, nullptr);
  run = RunPlayerProgram({dir.File("err.zva"), "-DEBUGDEVICE", "1"});
  EXPECT_EQ(run.output, "@_zverror2:err.zvs*Division by zero!\n");
  env.Set("de", nullptr, nullptr, nullptr);
  // One byte missing is enough to refuse the catalog, so the built-in message is used, and the run
  // still fails with status 10.
  InstallCatalog(dir.File("locale"), "deutsch", "Zorvane/Zorvane.catalog",
                 Bytes(german.begin(), german.end() - 1));
  run = RunPlayerProgram({dir.File("err.zva"), "-DEBUGDEVICE", "1"});
  EXPECT_EQ(run.output, "@_zverror2:err.zvs*Division by zero!\n");
  EXPECT_EQ(run.status, 10);
}

}  // namespace
