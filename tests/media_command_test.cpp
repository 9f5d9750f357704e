// The media command strings: what is accepted, and that everything else is
// refused without touching any channel.
#include "platform/common/media_command.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_media.h"
#include "test_support.h"

namespace hop {
namespace {

TEST(MediaCommandParse, ProgramFormsParse) {
  struct Case {
    const char* Text;
    MediaVerb Verb;
    const char* Alias;
    const char* File;
  } cases[] = {
      {"open \"/g/jump.wav\" alias SFX_Jump", MediaVerb::Open, "SFX_Jump", "/g/jump.wav"},
      {"open \"dir with spaces/ジャンプ.wav\" alias SFX_Jump", MediaVerb::Open, "SFX_Jump",
       "dir with spaces/ジャンプ.wav"},
      {"open \"a alias B\" alias SFX_Clear", MediaVerb::Open, "SFX_Clear", "a alias B"},
      {"play BGM_Game from 0", MediaVerb::Play, "BGM_Game", ""},
      {"play BGM_Game notify", MediaVerb::Resume, "BGM_Game", ""},
      {"pause BGM_Game notify", MediaVerb::Pause, "BGM_Game", ""},
      {"stop BGM_Game notify", MediaVerb::Stop, "BGM_Game", ""},
      {"close SFX_SystemMenuAccept", MediaVerb::Close, "SFX_SystemMenuAccept", ""},
      {"status BGM_Game mode", MediaVerb::Status, "BGM_Game", ""},
  };
  for (const Case& c : cases) {
    MediaRequest r;
    ASSERT_TRUE(ParseMediaCommand(c.Text, r)) << c.Text;
    EXPECT_EQ(r.Verb, c.Verb) << c.Text;
    EXPECT_EQ(r.Alias, c.Alias) << c.Text;
    EXPECT_EQ(r.File, c.File) << c.Text;
    EXPECT_EQ(FormatMediaRequest(r), c.Text);  // read back exactly as written
  }
}

// Every one of these must fail and leave the two open channels exactly as
// they were: SFX_A playing, SFX_B paused part-way.
TEST(MediaCommandParse, MalformedAndHostileStringsChangeNothing) {
  test::TempDir dir;
  std::string wav = test::SourcePath("games/sample/clear.wav");
  std::string other = test::SourcePath("games/sample/jump.wav");
  const std::string hostile[] = {
      "",
      " ",
      "play",
      "play ",
      "play SFX_A",                // no from/notify
      "play SFX_A from",           //
      "play SFX_A from 10",        // only "from 0" exists
      "play SFX_A from 0 ",        // trailing space
      "play SFX_A from 0 notify",  // trailing word
      "play  SFX_A from 0",        // doubled space
      " play SFX_A from 0",        // leading space
      "PLAY SFX_A from 0",         // verbs are exact
      "play SFX_A\nfrom 0",        //
      "play SFX_A from 0\nstop SFX_A notify",
      "stop SFX_A",                        //
      "stop SFX_A notify wait",            //
      "stop SFX_B notify\nclose SFX_A",    //
      "close",                             // missing alias
      "close SFX_A SFX_B",                 // trailing word
      "close SFX_A notify",                //
      "close all",                         // no device-wide close
      "close SFX_*",                       //
      "pause SFX_A",                       //
      "seek SFX_B to start",               // unknown verbs
      "set SFX_A time format ms",          //
      "sysinfo all quantity",              //
      "status SFX_A",                      //
      "status SFX_A position",             // only "mode" is answered
      "status SFX_A mode wait",            //
      "resume SFX_B",                      //
      "open SFX_A",                        // unquoted file
      "open \"" + wav + "\" alias SFX_A",  // alias opened twice
      "open \"" + other + "\" alias SFX_B",
      "open \"" + other + "\"",                              // missing alias
      "open \"" + other + "\" alias",                        //
      "open \"" + other + "\" alias ",                       //
      "open \"" + other + "\" alias SFX_C extra",            // trailing word
      "open \"" + other + "\" alias SFX_C\nclose SFX_A",     // second command after the alias
      "open \"" + other + "\" alias SFX_C\" alias SFX_D",    // quote injected into the file name
      "open \"" + other + "\" alias SFX_A\" alias SFX_C",    //
      "open \"" + other + "\" type waveaudio alias SFX_C",   // options after the file
      "open \"" + other + "\" alias SFX_C type sequencer",   //
      "open \"\" alias SFX_C",                               // empty file name
      "open \"" + other + " alias SFX_C",                    // unclosed quote
      "open " + other + " alias SFX_C",                      // no quotes
      "open \"" + other + "\"\" alias SFX_C",                // doubled quote
      "open \"" + other + "\nx\" alias SFX_C",               // control character in the name
      "open \"" + other + "\" alias SFX C",                  //
      "open \"" + other + "\" alias SFX-C",                  // alias of other characters
      "open  \"" + other + "\" alias SFX_C",                 //
      "open \"" + other + "\"  alias SFX_C",                 //
      "open \"" + dir.Str() + "/missing.wav\" alias SFX_C",  // no such file
      "open \"" + dir.Str() + "\" alias SFX_C",              // a folder
      "play SFX_C from 0",                                   // never opened
      "play SFX_Never notify",                               //
      "pause SFX_Never notify",                              //
      "stop SFX_Never notify",                               //
      "close SFX_Never",                                     //
      "status SFX_Never mode",                               //
  };
  HeadlessMedia media;
  std::string reply;
  ASSERT_TRUE(test::SendText(media, "open \"" + wav + "\" alias SFX_A", reply, 0));
  ASSERT_TRUE(test::SendText(media, "open \"" + other + "\" alias SFX_B", reply, 0));
  ASSERT_TRUE(test::SendText(media, "play SFX_A from 0", reply, 0));
  ASSERT_TRUE(test::SendText(media, "play SFX_B from 0", reply, 0));
  ASSERT_TRUE(test::SendText(media, "pause SFX_B notify", reply, 50));
  for (const std::string& cmd : hostile) {
    std::string r = "untouched";
    EXPECT_FALSE(test::SendText(media, cmd, r, 100)) << cmd;
    EXPECT_EQ(r, "untouched") << cmd;
  }
  const MediaChannels& c = media.Channels();
  EXPECT_FALSE(c.IsOpen("SFX_C"));
  EXPECT_FALSE(c.IsOpen("SFX_D"));
  EXPECT_EQ(c.Mode("SFX_A", 100), ChannelMode::Playing);
  EXPECT_EQ(c.PositionMs("SFX_A", 100), 100u);
  EXPECT_EQ(c.Mode("SFX_B", 100), ChannelMode::Paused);
  EXPECT_EQ(c.PositionMs("SFX_B", 100), 50u);
  EXPECT_EQ(c.LengthMs("SFX_A"), 600u);  // still the first file, not replaced by the second open
}

TEST(MediaCommandParse, NonSoundFilesDoNotOpen) {
  test::TempDir dir;
  struct Case {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"empty.wav", ""},
      {"text.wav", "not a sound at all\n"},
      {"riff_no_data.wav", std::string("RIFF\x04\0\0\0WAVE", 12)},
      {"bad_midi.mid", std::string("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\x10\0\x90", 24)},
      {"picture.bmp", std::string("BM\x36\0\0\0\0\0\0\0\x36\0\0\0", 14)},
  };
  HeadlessMedia media;
  for (const Case& c : cases) {
    std::string path = dir.Str() + "/" + c.Name;
    test::WriteFile(path, c.Bytes);
    std::string reply;
    EXPECT_FALSE(test::SendText(media, "open \"" + path + "\" alias SFX_X", reply, 0)) << c.Name;
    EXPECT_FALSE(media.Channels().IsOpen("SFX_X")) << c.Name;
  }
}

}  // namespace
}  // namespace hop
