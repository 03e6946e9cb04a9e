// zvpack: writes an applet container, or a stand-alone program made of the
// player with the applet appended.
//
//   zvpack -o OUT (--script CHUNK | --applet APPLET) [records...] [--player PLAYER]
//
// Records, written in the order given (the script record last):
//   --size W H            display size          --title TEXT        title
//   --color RGB           display colour        --position X Y      display position
//   --desktop             display the desktop   --version MAJOR.MINOR
//   --name TEXT  --applet-version TEXT  --description TEXT
//   --setting TAG VALUE   a one-byte setting (16, 18 to 21, 23 to 25)
//   --screen W H          screen size           --backfill KIND [VALUE...]
//   --label NAME=PC       a label (all --label and --labels options form one record)
//   --labels FILE         labels from a file of "NAME PC" lines (zvc's label table)
//   --line-range FIRST:LAST:BASE:NAME   (all form one record)
//   --preload TYPE:ID:NAME[,KEY=VALUE...]   (all form one record) with TYPE
//       bgpic brush anim music sample button keydown sprite file, and KEY
//       data (a file whose bytes are stored in the applet), line,
//       transparency, loadalpha, width, height, x, y, globalalpha, frames,
//       fpr, fromdisk, button (X1/Y1/X2/Y2)
//   --link NAME=FILE      a linked file stored inline
//   --link-offset NAME=FILE  a linked file stored by offset (all form one record)
// With --player the output is the player with the applet appended and its
// link record patched; --applet takes an applet that is already written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "player/applet_reader.h"
#include "tools/zvpack/applet_writer.h"
#include "tools/zvpack/stand_alone.h"
#include "vm/chunk_loader.h"

static const char kUsage[] =
    "usage: zvpack -o OUT (--script CHUNK | --applet APPLET) [records...] [--player PLAYER]\n"
    "records, written in the order given (the script record last):\n"
    "  --size W H  --screen W H  --position X Y  --color RGB  --title TEXT  --desktop\n"
    "  --version MAJOR.MINOR  --name TEXT  --applet-version TEXT  --description TEXT\n"
    "  --setting TAG VALUE  --backfill KIND [VALUE...]\n"
    "  --label NAME=PC  --labels FILE  --line-range FIRST:LAST:BASE:NAME\n"
    "  --preload TYPE:ID:NAME[,KEY=VALUE...]  --link NAME=FILE  --link-offset NAME=FILE\n";

static const char* const kPreloadTypes[] = {"bgpic",   "brush",  "anim",   "music", "sample",
                                            "button",  "keydown", "sprite", "file"};
static const char* const kPreloadKeys[] = {"data",  "line", "transparency", "loadalpha", "width",    "height",
                                           "x",     "y",    "globalalpha",  "frames",    "fpr",      "fromdisk",
                                           "button"};

static void PrintUsage() {
  std::fputs(kUsage, stdout);
  std::fputs("  preload TYPE:", stdout);
  for (const char* type : kPreloadTypes) std::printf(" %s", type);
  std::fputs("\n  preload KEY:", stdout);
  for (const char* key : kPreloadKeys) std::printf(" %s", key);
  std::fputs(" (data=FILE: its bytes are stored;\n"
             "    button=X1/Y1/X2/Y2; the others take a number)\n"
             "CHUNK is a script compiled by zvc; APPLET an applet written by zvc -a or zvpack.\n",
             stdout);
}

// One line saying what is wrong.
static int Usage(const char* why) {
  std::fprintf(stderr, "zvpack: %s (see zvpack --help)\n", why);
  return 2;
}

// Whether the bytes are a compiled script (not, say, its source text).
static bool IsCompiledScript(const Bytes& chunk) {
  return chunk.size() >= sizeof VmChunkSignature &&
         std::memcmp(chunk.data(), VmChunkSignature, sizeof VmChunkSignature) == 0;
}

static bool ParseLong(const std::string& text, long* out) {
  char* end = nullptr;
  *out = std::strtol(text.c_str(), &end, 0);
  return !text.empty() && *end == '\0';
}

// TYPE:ID:NAME[,KEY=VALUE...]
static bool ParsePreload(const std::string& spec, AppletPreload* e, std::string* error) {
  size_t c1 = spec.find(':'), c2 = c1 == std::string::npos ? c1 : spec.find(':', c1 + 1);
  if (c2 == std::string::npos) return *error = "--preload wants TYPE:ID:NAME", false;
  std::string type = spec.substr(0, c1), rest = spec.substr(c2 + 1);
  long id;
  if (!ParseLong(spec.substr(c1 + 1, c2 - c1 - 1), &id)) return *error = "bad preload id", false;
  e->type = 255;
  for (uint8_t i = 0; i < 9; i++)
    if (type == kPreloadTypes[i]) e->type = i;
  if (e->type == 255) return *error = "unknown preload type " + type, false;
  e->id = uint32_t(id);
  size_t comma = rest.find(',');
  e->name = rest.substr(0, comma);
  e->hasName = !e->name.empty();  // buttons have none
  while (comma != std::string::npos) {
    size_t next = rest.find(',', comma + 1);
    std::string item = rest.substr(comma + 1, next == std::string::npos ? next : next - comma - 1);
    comma = next;
    size_t eq = item.find('=');
    if (eq == std::string::npos) return *error = "preload option without a value: " + item, false;
    std::string key = item.substr(0, eq), value = item.substr(eq + 1);
    if (key == "data") {
      if (!ReadWholeFile(value, &e->data)) return *error = "cannot read " + value, false;
      e->hasData = true;
      continue;
    }
    if (key == "button") {
      long v[4];
      char sep[3];
      if (std::sscanf(value.c_str(), "%ld%c%ld%c%ld%c%ld", &v[0], &sep[0], &v[1], &sep[1], &v[2], &sep[2], &v[3]) != 7)
        return *error = "button wants X1/Y1/X2/Y2", false;
      for (int i = 0; i < 4; i++) e->button[i] = int16_t(v[i]);
      continue;
    }
    long v;
    if (!ParseLong(value, &v)) return *error = "bad number in " + item, false;
    if (key == "line") e->line = uint32_t(v);
    else if (key == "transparency") e->transparency = uint32_t(v);
    else if (key == "loadalpha") e->loadAlpha = uint32_t(v);
    else if (key == "width") e->width = int16_t(v);
    else if (key == "height") e->height = int16_t(v);
    else if (key == "x") e->x = int16_t(v);
    else if (key == "y") e->y = int16_t(v);
    else if (key == "globalalpha") e->globalAlpha = int16_t(v);
    else if (key == "frames") e->frames = int16_t(v);
    else if (key == "fpr") e->framesPerRow = int16_t(v);
    else if (key == "fromdisk") e->fromDisk = uint8_t(v);
    else return *error = "unknown preload option " + key, false;
  }
  return true;
}

// "NAME PC" lines.
static bool ReadLabelTable(const std::string& path, std::vector<AppletLabel>* labels) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return false;
  char name[1024];
  long pc;
  bool ok = true;
  int n;
  while ((n = std::fscanf(f, "%1023s %ld", name, &pc)) == 2) labels->push_back({name, int32_t(pc)});
  if (n != EOF) ok = false;
  std::fclose(f);
  return ok;
}

// FIRST:LAST:BASE:NAME
static bool ParseLineRange(const std::string& spec, AppletLineRange* r) {
  long first, last, base;
  int used = 0;
  if (std::sscanf(spec.c_str(), "%ld:%ld:%ld:%n", &first, &last, &base, &used) != 3 || used == 0) return false;
  *r = {int32_t(first), int32_t(last), int32_t(base), spec.substr(size_t(used))};
  return true;
}

int main(int argc, char** argv) {
  std::string out, scriptPath, appletPath, playerPath, error;
  AppletWriter w;
  std::vector<AppletLabel> labels;
  std::vector<AppletLineRange> ranges;
  std::vector<AppletPreload> preloads;
  std::vector<AppletLinkedFile> linked;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    auto next = [&](int n) { return i + n < argc; };
    auto num = [&](int k, long* v) { return ParseLong(argv[i + k], v); };
    long v1, v2;
    if (a == "--help" || a == "-h") {
      PrintUsage();
      return 0;
    }
    if (a == "-o" && next(1)) out = argv[++i];
    else if (a == "--script" && next(1)) scriptPath = argv[++i];
    else if (a == "--applet" && next(1)) appletPath = argv[++i];
    else if (a == "--player" && next(1)) playerPath = argv[++i];
    else if (a == "--size" && next(2) && num(1, &v1) && num(2, &v2)) w.DisplaySize(int16_t(v1), int16_t(v2)), i += 2;
    else if (a == "--screen" && next(2) && num(1, &v1) && num(2, &v2)) w.ScreenSize(int16_t(v1), int16_t(v2)), i += 2;
    else if (a == "--position" && next(2) && num(1, &v1) && num(2, &v2))
      w.DisplayPosition(int32_t(v1), int32_t(v2)), i += 2;
    else if (a == "--title" && next(1)) w.Title(argv[++i]);
    else if (a == "--color" && next(1) && num(1, &v1)) w.DisplayColor(uint32_t(v1)), i++;
    else if (a == "--desktop") w.DisplayDesktop();
    else if (a == "--name" && next(1)) w.Text(11, argv[++i]);
    else if (a == "--applet-version" && next(1)) w.Text(12, argv[++i]);
    else if (a == "--description" && next(1)) w.Text(15, argv[++i]);
    else if (a == "--setting" && next(2) && num(1, &v1) && num(2, &v2)) w.Setting(uint8_t(v1), uint8_t(v2)), i += 2;
    else if (a == "--version" && next(1) && std::sscanf(argv[i + 1], "%ld.%ld", &v1, &v2) == 2)
      w.Version(uint8_t(v1), uint8_t(v2)), i++;
    else if (a == "--backfill" && next(1) && num(1, &v1)) {
      std::vector<uint32_t> values;
      i++;
      while (next(1) && ParseLong(argv[i + 1], &v2)) values.push_back(uint32_t(v2)), i++;
      w.Backfill(uint8_t(v1), values);
    } else if (a == "--label" && next(1)) {
      std::string spec = argv[++i];
      size_t eq = spec.rfind('=');
      long pc;
      if (eq == std::string::npos || !ParseLong(spec.substr(eq + 1), &pc)) return Usage("--label wants NAME=PC");
      labels.push_back({spec.substr(0, eq), int32_t(pc)});
    } else if (a == "--labels" && next(1)) {
      if (!ReadLabelTable(argv[++i], &labels)) return Usage(("cannot read the label table " + std::string(argv[i])).c_str());
    } else if (a == "--line-range" && next(1)) {
      AppletLineRange r;
      if (!ParseLineRange(argv[++i], &r)) return Usage("--line-range wants FIRST:LAST:BASE:NAME");
      ranges.push_back(r);
    } else if (a == "--preload" && next(1)) {
      AppletPreload e;
      if (!ParsePreload(argv[++i], &e, &error)) return Usage(error.c_str());
      preloads.push_back(e);
    } else if ((a == "--link" || a == "--link-offset") && next(1)) {
      std::string spec = argv[++i];
      size_t eq = spec.find('=');
      AppletLinkedFile f;
      if (eq == std::string::npos) return Usage("--link wants NAME=FILE");
      f.name = spec.substr(0, eq);
      f.byOffset = a == "--link-offset";
      if (!ReadWholeFile(spec.substr(eq + 1), &f.data)) return Usage(("cannot read " + spec.substr(eq + 1)).c_str());
      linked.push_back(f);
    } else {
      return Usage(("unknown or incomplete option " + a).c_str());
    }
  }
  if (out.empty()) return Usage("no output file (-o)");
  if (scriptPath.empty() == appletPath.empty()) return Usage("give either --script or --applet");

  Bytes applet;
  if (!appletPath.empty()) {
    if (!ReadWholeFile(appletPath, &applet)) return Usage(("cannot read " + appletPath).c_str());
    // Checked as the player checks it, so that no program is written that
    // only says its applet is none.
    if (!IsAppletStart(applet.data(), applet.size()))
      return Usage((appletPath + " is no applet: write one with zvc -a or with --script").c_str());
  } else {
    Bytes chunk;
    if (!ReadWholeFile(scriptPath, &chunk)) return Usage(("cannot read " + scriptPath).c_str());
    if (!IsCompiledScript(chunk))
      return Usage((scriptPath + " is no compiled script: compile it with zvc first").c_str());
    if (!preloads.empty()) w.Preloads(preloads);
    if (!ranges.empty()) w.LineRanges(ranges);
    if (!labels.empty()) w.Labels(labels);
    if (!linked.empty()) w.LinkedFiles(linked);
    applet = w.Script(chunk).Build();
  }
  if (playerPath.empty()) return WriteWholeFile(out, applet, false) ? 0 : Usage(("cannot write " + out).c_str());
  Bytes player, program;
  if (!ReadWholeFile(playerPath, &player)) return Usage(("cannot read " + playerPath).c_str());
  if (!LinkApplet(player, applet, &program, &error)) return Usage(error.c_str());
  return WriteWholeFile(out, program, true) ? 0 : Usage(("cannot write " + out).c_str());
}
