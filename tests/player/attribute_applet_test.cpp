// GetAttribute through the real program: every object type with every
// attribute number, on live objects, with layers off and on. Each call gives
// a value (two for a sample's position, a text for a music's format and the
// font name) or the error of its type, and the player ends normally; sample
// and music attributes reach the sound library through the broker.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/player/support/applet_fixture.h"
#include "tests/player/support/captured_sound.h"

namespace {

constexpr int32_t kFirstAttribute = -2, kLastAttribute = 40;

// What one call must give.
enum Answer { kValue, kTwoValues, kText, kError };
struct Expected {
  Answer answer;
  int32_t code = 0;  // for kError
};

// One call's line: pass, type, id, attribute, error, then the results.
struct Call {
  int32_t pass, type, id, attribute, error;
  std::string results;
};

// The live objects of the applet, queried by type and id; a LAYER is asked
// about layer 1 (a brush) and layer 2 (an anim) while layers are on.
struct Queried {
  int32_t type, id;
};
const Queried kQueried[] = {{1, 1},  {2, 1},  {3, 1},  {4, 1},  {8, 1}, {21, 0}, {22, 1},
                            {22, 2}, {32, 1}, {33, 1}, {35, 1}, {0, 1}, {5, 1},  {99, 1}};

std::set<int32_t> Range(int32_t first, int32_t last) {
  std::set<int32_t> s;
  for (int32_t i = first; i <= last; i++) s.insert(i);
  return s;
}

// The attributes of each type that answer with one number.
const std::map<int32_t, std::set<int32_t>> kNumbers = {
    {1, {0, 1, 5, 6}},
    {2, {9, 14, 15}},
    {3, {0, 1, 5, 16, 17}},
    {4, {0, 1, 5, 11}},
    {8, {0, 1}},
    {21, [] {
       std::set<int32_t> s = {0, 1, 2, 3, 4, 6, 7, 8, 21, 22, 30, 31, 33};
       for (int32_t a : Range(24, 29)) s.insert(a);
       return s;
     }()},
    {22, {0, 1, 7, 8, 9, 10, 11, 12, 13}},
    {32, {0, 1, 5, 7, 8, 11, 12, 16, 17, 23}},
    {33, {9, 14, 15, 18, 20}},
    {35, {0, 1, 7, 8}},
};

// pass 0: layers off, the sprite shown; pass 1: layers on, the sprite removed.
Expected Expect(int32_t pass, int32_t type, int32_t id, int32_t attribute) {
  auto numbers = kNumbers.find(type);
  if (numbers == kNumbers.end()) return {kError, 1055};
  if (type == 22 && pass == 0) return {kError, 1078};
  if (type == 2 && attribute == 18) return {kTwoValues};
  if ((type == 33 && attribute == 19) || (type == 21 && attribute == 32)) return {kText};
  if (numbers->second.count(attribute) == 0) return {kError, 1080};
  if (type == 22 && (attribute == 11 || attribute == 12) && id != 2) return {kError, 1154};
  if (type == 32 && pass == 1 && (attribute == 7 || attribute == 8 || attribute == 12)) return {kError, 1219};
  return {kValue};
}

std::vector<Call> ReadCalls(const std::string& output) {
  std::vector<Call> calls;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string tag;
    Call c;
    if (!(fields >> tag) || tag != "call") continue;
    fields >> c.pass >> c.type >> c.id >> c.attribute >> c.error;
    std::getline(fields, c.results);
    calls.push_back(c);
  }
  return calls;
}

// GetType's numbers (#NIL, #NUMBER, #STRING).
enum { kNil = 0, kNumber = 2, kString = 3 };

// The results' types as GetType gives them, then the values.
void CheckCall(const Call& c) {
  Expected e = Expect(c.pass, c.type, c.id, c.attribute);
  std::string what = "pass " + std::to_string(c.pass) + ": GetAttribute(" + std::to_string(c.type) + ", " +
                     std::to_string(c.id) + ", " + std::to_string(c.attribute) + ") gave" + c.results;
  if (e.answer == kError) {
    EXPECT_EQ(c.error, e.code) << what;
    return;
  }
  ASSERT_EQ(c.error, 0) << what;
  std::istringstream fields(c.results);
  int32_t first = -1, second = -1;
  fields >> first >> second;
  switch (e.answer) {
    case kValue: EXPECT_TRUE(first == kNumber && second == kNil) << what; break;
    case kTwoValues: EXPECT_TRUE(first == kNumber && second == kNumber) << what; break;
    default: EXPECT_TRUE(first == kString && second == kNil) << what; break;
  }
}

class AttributeApplet : public AppletTest {
 protected:
  AttributeApplet() : AppletTest("attributes") {}
};

TEST_F(AttributeApplet, EveryTypeTimesEveryAttributeGivesAValueOrItsError) {
  WriteFileBytes(dir.File("flat.wav"), FlatWave(4800, 100));
  std::string types = "{", ids = "{";
  for (const Queried& q : kQueried) {
    types += std::to_string(q.type) + ", ";
    ids += std::to_string(q.id) + ", ";
  }
  types += "}";
  ids += "}";
  std::string source =
      "ExitOnError(False)\n"
      "CreateBrush(1, 8, 6, $FF0000)\n"
      "CreateAnim(1, 1, 4, 3, 2, 2)\n"
      "CreateSprite(1, #BRUSH, 1, 4, 3, 2, 2)\n"
      "CreateTextObject(1, \"Hi\")\n"
      "CreateClipRegion(1, 14, 2, 2, 10, 8)\n"
      "local t = {}\n"
      "for i = 0, 799 do t[i] = 0 end\n"
      "CreateSample(1, t, 8000)\n"
      "OpenMusic(1, \"" + dir.File("flat.wav") + "\")\n"
      "function Table(pass)\n"
      "  local types = " + types + "\n"
      "  local ids = " + ids + "\n"
      "  for k = 0, " + std::to_string(std::size(kQueried) - 1) + " do\n"
      "    for a = " + std::to_string(kFirstAttribute) + ", " + std::to_string(kLastAttribute) + " do\n"
      "      local r1, r2 = GetAttribute(types[k], ids[k], a)\n"
      "      local e = GetLastError()\n"
      "      DebugPrint(\"call\", pass, types[k], ids[k], a, e, GetType(r1), GetType(r2), r1, r2)\n"
      "    end\n"
      "  end\n"
      "end\n"
      "DisplaySprite(1, 20, 20)\n"
      "Table(0)\n"
      "RemoveSprite(1)\n"
      "EnableLayers()\n"
      "DisplayBrush(1, 0, 0)\n"
      "PlayAnim(1, 10, 0)\n"
      "DebugPrint(\"layers\", GetAttribute(#DISPLAY, 0, #ATTRLAYERS))\n"
      "Table(1)\n"
      "DebugPrint(\"done\")\n";
  PlayerRun run = PlayApplet(source, AppletSetup{.width = 64, .height = 48, .colour = 0x000000});
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_NE(run.output.find("layers 2\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("done\n"), std::string::npos) << run.output;
  std::vector<Call> calls = ReadCalls(run.output);
  ASSERT_EQ(calls.size(), 2 * std::size(kQueried) * size_t(kLastAttribute - kFirstAttribute + 1)) << run.output;
  for (const Call& c : calls) CheckCall(c);
}

}  // namespace
