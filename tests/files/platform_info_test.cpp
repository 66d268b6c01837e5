// PlatformQuery's keys and forms on the system the test runs on, the Linux sources on fixture folders
// (machine id, batteries, locales, XDG folders), and the environment operations.
#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "runtime/files/platform_info.h"
#include "runtime/platform/os_system_info.h"
#include "runtime/platform/platform.h"
#include "tests/support/test_support.h"

namespace kvn::test {
namespace {

std::string Query(const char* key) { return PlatformQuery(key).c_str(); }

void SetVariable(const char* name, const std::string& value) { platform::SetEnvironmentValue(name, value); }
void UnsetVariable(const char* name) { platform::SetEnvironmentValue(name, ""); }

// The cases that set the Linux sources (locale variables, XDG folders, the time zone rule) apply only
// where those are the sources.
#ifdef _WIN32
#define SKIP_UNLESS_LINUX_SOURCES() GTEST_SKIP() << "Windows reads these facts from its own services"
#else
// A no-op statement, so the macro still takes its semicolon where it is used and does nothing on
// other systems.
#define SKIP_UNLESS_LINUX_SOURCES() static_cast<void>(0)
#endif

// regex_match needs the whole text to match, so each pattern fixes the full form and not only a
// part of it.
bool Matches(const std::string& text, const char* pattern) { return std::regex_match(text, std::regex(pattern)); }

// Keys are case-blind (device, Version, HOSTID against hostid) and must match whole: TIMES is not
// TIME, and a bare GLEXT without its colon is unknown, so both give NO_DATA. The identifiers are
// eight upper-case hex digits.
TEST(PlatformQuery, KeysAndForms) {
#ifdef _WIN32
  EXPECT_EQ(Query(""), "WIN32");
#else
  EXPECT_EQ(Query(""), "LINUX");
#endif
  EXPECT_EQ(Query("device"), "DESKTOP");
  EXPECT_EQ(Query("Version"), "000.001");
  EXPECT_EQ(Query("TIMES"), "NO_DATA");
  EXPECT_EQ(Query("GLEXT"), "NO_DATA") << "GLEXT needs its colon";
  EXPECT_TRUE(Matches(Query("HostId"), "[0-9A-F]{8}")) << Query("HostId");
  EXPECT_EQ(Query("HOSTID"), Query("hostid"));
  EXPECT_TRUE(Matches(Query("compiled"),
                      "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 1-3][0-9] 20[0-9]{2}-"
                      "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]"))
      << Query("compiled");
  EXPECT_TRUE(Matches(Query("id"), "[0-9A-F]{8}")) << Query("id");
  EXPECT_EQ(Query("ID"), Query("id"));
  const std::string battery = Query("battery");
  // A charge reading is one to three digits, and the stoi check keeps it at 100 or less.
  EXPECT_TRUE(Matches(battery, "[0-9]{1,3}") && std::stoi(battery) <= 100) << battery;
  EXPECT_EQ(Query("temp"), platform::TempFolder());
}

// What the machine reports differs from one to the next; the forms do not: two-letter codes (or
// "us"), folders with "/" between their parts, an application folder that exists once asked for.
TEST(PlatformQuery, MachineFactsInTheirForms) {
  const std::string locale = Query("Locale");
  EXPECT_TRUE(Matches(locale, "[A-Z]{2}|us")) << locale;
  const std::string temp = Query("TEMP");
  // The C++ literal is the pattern [^\\]+/ : no backslash anywhere and a slash at the end.
  EXPECT_TRUE(Matches(temp, "[^\\\\]+/")) << "\"/\" between folders and at the end: " << temp;
  const std::string documents = Query("Documents");
  if (documents != "NO_DATA") {
    EXPECT_EQ(documents.find('\\'), std::string::npos) << documents;
    // The query does not make the documents folder, so it may be missing; if it exists, it must be
    // a folder.
    EXPECT_TRUE(std::filesystem::is_directory(documents) || !std::filesystem::exists(documents)) << documents;
  }
  const std::string appData = Query("AppData");
  if (appData != "NO_DATA") {
    EXPECT_TRUE(Matches(appData, "[^\\\\]+/Kelvane")) << appData;
    // Unlike Documents, asking for AppData makes the folder, so it must exist after the query.
    EXPECT_TRUE(std::filesystem::is_directory(appData)) << "made when missing: " << appData;
  }
  EXPECT_EQ(Query("id"), Query("ID")) << "the same machine gives the same identifier";
}

// Only what the context really offers counts: a made-up name is refused however it is spelled.
TEST(PlatformQuery, GlExtensionsComeFromTheContext) {
  // The query reads the current GL context, so the test first starts the process and video, opens
  // a 64 by 64 window, and makes a context current.
  SetVariable("KVN_HEADLESS", "1");
  UnsetVariable("KVN_SCRIPT");
  char program[] = "files_test";
  char* argv[] = {program, nullptr};
  ASSERT_TRUE(platform::InitProcess(1, argv));
  ASSERT_TRUE(platform::InitVideo());
  platform::Window* window = platform::OpenWindow("glext", 64, 64, 0);
  ASSERT_NE(window, nullptr);
  const platform::GLContext context = platform::CreateGLContext(window);
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(platform::MakeCurrent(window, context));
  EXPECT_EQ(Query("GLEXT:GL_ARB_multitexture"), "1");
  EXPECT_EQ(Query("glext:glActiveTextureARB"), "1");
  EXPECT_EQ(Query("GLEXT:glGenFramebuffersEXT"), "1");
  // A prefix of a real name, such as GL_ARB_multi, and an empty name after the colon give "0",
  // unlike the bare GLEXT key, which gives NO_DATA.
  for (const char* name :
       {"GLEXT:glNoSuchFunctionEXT", "GLEXT:glzorvik", "GLEXT:GL_ARB_multi", "GLEXT:GL_NO_such", "GLEXT:"}) {
    EXPECT_EQ(Query(name), "0") << name;
  }
  platform::DeleteGLContext(context);
  platform::DestroyWindow(window);
  platform::QuitVideo();
}

TEST(PlatformQuery, TimeForms) {
  const char* form = "20[0-9]{2}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01]) ([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]";
  EXPECT_TRUE(Matches(Query("Time"), form)) << Query("Time");
  EXPECT_TRUE(Matches(Query("utctime"), form)) << Query("utctime");
  SKIP_UNLESS_LINUX_SOURCES();
  // Local time follows the time zone; five hours east of UTC the hour is five more (mod 24).
  SetVariable("TZ", "XYZ-5");
  // In a POSIX TZ rule a negative offset lies east of UTC, so XYZ-5 is UTC plus five; tzset makes
  // the C library read the new rule.
  tzset();
  // Up to three tries. Characters from 14 on are minutes and seconds, and 11-12 are the hour, so
  // the hours are compared only when both readings fall in the same second. Example: UTC hour 22
  // gives local (22 + 5) % 24 = 3. If all three tries differ, nothing is checked.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::string local = Query("TIME");
    const std::string utc = Query("UTCTIME");
    if (local.substr(14) != utc.substr(14)) continue;  // a minute turned between the two calls
    EXPECT_EQ(std::stoi(local.substr(11, 2)), (std::stoi(utc.substr(11, 2)) + 5) % 24) << local << " / " << utc;
    break;
  }
  UnsetVariable("TZ");
  tzset();
}

// A valid id is 32 hex digits, lower case accepted, and the serial is the XOR of its four 8-digit
// words: 1 ^ 2 ^ 4 ^ 8 = 0xF, and ffffffff ^ 0 ^ ffffffff ^ 12345678 = 0x12345678. Thirty-one
// digits, an empty file, a non-hex digit or a missing file all fail.
TEST(PlatformQuery, MachineSerialFromTheMachineId) {
  TempDir dir;
  struct Case {
    std::string content;
    bool valid;
    uint32_t serial;
  };
  for (const Case& c : {Case{"00000001000000020000000400000008\n", true, 0xF},
                        Case{"ffffffff00000000ffffffff12345678\n", true, 0x12345678},
                        Case{"0123456789abcdef0123456789abcde\n", false, 0}, Case{"", false, 0},
                        Case{"zz000001000000020000000400000008\n", false, 0}}) {
    WriteFile(dir.File("machine-id"), c.content);
    uint32_t serial = 0;
    EXPECT_EQ(platform::MachineIdSerial(dir.File("machine-id"), &serial), c.valid) << c.content;
    if (c.valid) {
      EXPECT_EQ(serial, c.serial) << c.content;
    }
  }
  uint32_t serial = 0;
  EXPECT_FALSE(platform::MachineIdSerial(dir.File("missing"), &serial));
}

// Each supply is a folder holding a type file and, optionally, a capacity file; calling supply
// again for BAT0 rewrites its files in place.
TEST(PlatformQuery, BatteryFromPowerSupplies) {
  TempDir dir;
  auto supply = [&](const std::string& name, const std::string& type, const std::string& capacity) {
    std::filesystem::create_directories(dir.File(name));
    WriteFile(dir.File(name + "/type"), type + "\n");
    if (!capacity.empty()) WriteFile(dir.File(name + "/capacity"), capacity + "\n");
  };
  // With no folder, or with no battery, the charge reads as full, 100.
  EXPECT_EQ(platform::PowerSupplyBatteryPercent(dir.File("none")), 100) << "no power-supply folder";
  supply("AC", "Mains", "");
  EXPECT_EQ(platform::PowerSupplyBatteryPercent(dir.path()), 100) << "mains only";
  supply("BAT1", "Battery", "30");
  EXPECT_EQ(platform::PowerSupplyBatteryPercent(dir.path()), 30);
  supply("BAT0", "Battery", "");
  EXPECT_EQ(platform::PowerSupplyBatteryPercent(dir.path()), 30) << "a battery without a charge reading is passed over";
  supply("BAT0", "Battery", "80");
  // Batteries are taken in name order, so BAT0 at 80 wins over BAT1 at 30 once it has a reading;
  // the later 150 is capped at 100.
  EXPECT_EQ(platform::PowerSupplyBatteryPercent(dir.path()), 80) << "the first battery by name";
  supply("BAT0", "Battery", "150");
  EXPECT_EQ(platform::PowerSupplyBatteryPercent(dir.path()), 100);
}

// Language, territory and the @ modifier choose the id, and the encoding suffix is ignored (de_AT
// and de_DE differ, as do sr_RS@latin and sr_RS). C, POSIX, C.UTF-8, an empty locale and a bare en
// share en_US's id, and unknown locales give 0. The code is looked up from the id rather than
// copied from the locale: en_US gives UK, en_GB gives EN, and 0 gives us.
TEST(PlatformQuery, LanguageCodes) {
  struct Case {
    const char* locale;
    uint16_t id;
    const char* code;
  };
  const Case cases[] = {
      {"de_AT.UTF-8", 0xC07, "DE"}, {"de_DE", 0x407, "DE"},       {"en_US.UTF-8", 0x409, "UK"},
      {"en_GB.UTF-8", 0x809, "EN"}, {"en", 0x409, "UK"},          {"uk_UA.UTF-8", 0x422, "UK"},
      {"pt_BR", 0x416, "PT"},       {"zh_CN.UTF-8", 0x804, "CH"}, {"zh_TW", 0x404, "CH"},
      {"zh_HK.UTF-8", 0xC04, "ZH"}, {"sr_RS@latin", 0x81A, "SR"}, {"sr_RS", 0xC1A, "SR"},
      {"ja_JP.eucJP", 0x411, "JP"}, {"kn_IN", 0x44B, "KA"},       {"kok_IN", 0x457, "KN"},
      {"bn_BD", 0x445, "BE"},       {"ar_EG.UTF-8", 0xC01, "AR"}, {"es_ES", 0xC0A, "ES"},
      {"id_ID", 0x421, "IN"},       {"nb_NO.UTF-8", 0x414, "NO"}, {"C", 0x409, "UK"},
      {"POSIX", 0x409, "UK"},       {"C.UTF-8", 0x409, "UK"},     {"", 0x409, "UK"},
      {"xx_YY", 0, "us"},           {"fy_NL", 0, "us"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LanguageIdFromLocale(c.locale), c.id) << c.locale;
    EXPECT_STREQ(LanguageCode(LanguageIdFromLocale(c.locale)), c.code) << c.locale;
  }
  // Ids that no locale here produces still map, and an unlisted one falls back to us.
  EXPECT_STREQ(LanguageCode(0x2409), "EN");
  EXPECT_STREQ(LanguageCode(0x141A), "us");
}

// The usual POSIX order applies to the messages language: LC_ALL over LC_MESSAGES over LANG.
TEST(PlatformQuery, LocaleFollowsTheMessagesLanguage) {
  SKIP_UNLESS_LINUX_SOURCES();
  UnsetVariable("LC_ALL");
  UnsetVariable("LC_MESSAGES");
  SetVariable("LANG", "de_DE.UTF-8");
  EXPECT_EQ(Query("locale"), "DE");
  SetVariable("LC_MESSAGES", "fr_CA.UTF-8");
  EXPECT_EQ(Query("LOCALE"), "FR");
  SetVariable("LC_ALL", "it_CH");
  EXPECT_EQ(Query("Locale"), "IT");
}

// Documents comes from XDG_DOCUMENTS_DIR in user-dirs.dirs, read from XDG_CONFIG_HOME or else
// ~/.config, with $HOME expanded and blanks kept; without the file, it is the home folder itself.
TEST(PlatformQuery, Folders) {
  SKIP_UNLESS_LINUX_SOURCES();
  TempDir dir;
  SetVariable("HOME", dir.path());
  UnsetVariable("XDG_CONFIG_HOME");
  UnsetVariable("XDG_DATA_HOME");
  EXPECT_EQ(Query("documents"), dir.path()) << "without a folder list, the home folder";
  std::filesystem::create_directories(dir.File(".config"));
  WriteFile(dir.File(".config/user-dirs.dirs"),
            "# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/My Papers\"\n");
  EXPECT_EQ(Query("DOCUMENTS"), dir.path() + "/My Papers");
  SetVariable("XDG_CONFIG_HOME", dir.File("cfg"));
  std::filesystem::create_directories(dir.File("cfg"));
  WriteFile(dir.File("cfg/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"/srv/papers\"\n");
  EXPECT_EQ(Query("DOCUMENTS"), "/srv/papers");

  // AppData is XDG_DATA_HOME, or else ~/.local/share, plus the fixed application folder, and the
  // query makes it.
  EXPECT_EQ(Query("appdata"), dir.path() + "/.local/share/Kelvane");
  EXPECT_TRUE(std::filesystem::is_directory(dir.File(".local/share/Kelvane")));
  SetVariable("XDG_DATA_HOME", dir.File("data"));
  EXPECT_EQ(Query("APPDATA"), dir.path() + "/data/Kelvane");
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("data/Kelvane")));

  UnsetVariable("HOME");
  UnsetVariable("XDG_CONFIG_HOME");
  UnsetVariable("XDG_DATA_HOME");
  // With neither HOME nor the XDG variables there is no base folder, so both queries give NO_DATA.
  EXPECT_EQ(Query("DOCUMENTS"), "NO_DATA");
  EXPECT_EQ(Query("APPDATA"), "NO_DATA");
  WriteFile(dir.File("blocker"), "");
  // A regular file where the folder should go makes creation fail, which gives NO_DATA.
  SetVariable("XDG_DATA_HOME", dir.File("blocker"));
  EXPECT_EQ(Query("APPDATA"), "NO_DATA") << "a folder that cannot be made";
}

// The variables the user's folders are chosen by, set for one case (nullptr: unset; "": set empty,
// which POSIX keeps apart from unset) and restored afterwards.
constexpr std::array<const char*, 4> kFolderVariables = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "APPDATA"};
using FolderValues = std::array<const char*, kFolderVariables.size()>;

// Sets the four folder variables for its lifetime. When destroyed, it puts back each earlier
// value, or removes a variable that was unset.
class SetFolderVariables {
 public:
  explicit SetFolderVariables(const FolderValues& values) {
    for (size_t i = 0; i < kFolderVariables.size(); ++i) {
      // getenv's text is copied into saved_ before Set, because changing the variable may change
      // what that pointer shows.
      if (const char* saved = std::getenv(kFolderVariables[i])) saved_[i] = saved;
      Set(kFolderVariables[i], values[i]);
    }
  }
  ~SetFolderVariables() {
    for (size_t i = 0; i < kFolderVariables.size(); ++i)
      Set(kFolderVariables[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }

 private:
  static void Set(const char* name, const char* value) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  // An empty optional marks a variable as unset at construction, so the destructor unsets it
  // rather than setting it to empty.
  std::array<std::optional<std::string>, kFolderVariables.size()> saved_;
};

// An application's folders by the variables set: the XDG rules (unset, empty and relative values all
// stand for the home folder's default; only an absolute home counts) on Linux, the roaming application
// data on Windows; the temporary folder for files when the user has no folder.
TEST(UserFolders, ChosenByTheEnvironment) {
  const std::string temp = platform::TempFolder();
  struct Case {
    const char* what;
    FolderValues variables;  // HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, APPDATA
    std::string data;
    std::string config;
  };
  // On Linux both names are lower-cased, APPDATA is ignored, extra trailing slashes collapse
  // (/srv/data// gives /srv/data/zorvik, / gives /zorvik), and with no usable home or XDG value
  // the data folder is in the temporary folder and config is empty. On Windows backslashes become
  // slashes, and the data folder keeps the capital.
  const Case cases[] = {
#ifdef _WIN32
      {"roaming application data",
       {nullptr, nullptr, nullptr, "C:\\Users\\pia\\AppData\\Roaming"},
       "C:/Users/pia/AppData/Roaming/Zorvik",
       "C:/Users/pia/AppData/Roaming/Zorvik"},
      {"an absolute XDG_CONFIG_HOME chooses the settings folder",
       {nullptr, "D:\\data", "C:\\cfg", "C:\\Roaming\\"},
       "C:/Roaming/Zorvik",
       "C:/cfg/zorvik"},
      {"a rooted XDG_CONFIG_HOME counts",
       {nullptr, nullptr, "/cfg", "C:\\Roaming"},
       "C:/Roaming/Zorvik",
       "/cfg/zorvik"},
      {"a relative XDG_CONFIG_HOME is ignored",
       {nullptr, nullptr, "cfg", "C:\\Roaming"},
       "C:/Roaming/Zorvik",
       "C:/Roaming/Zorvik"},
      {"no APPDATA: ~/.config",
       {"C:\\Users\\pia", nullptr, nullptr, nullptr},
       temp + "Zorvik",
       "C:/Users/pia/.config/zorvik"},
      {"no APPDATA, a relative home", {"pia", nullptr, nullptr, nullptr}, temp + "Zorvik", ""},
      {"nothing set", {nullptr, nullptr, nullptr, nullptr}, temp + "Zorvik", ""},
#else
      {"home defaults",
       {"/home/pia", nullptr, nullptr, nullptr},
       "/home/pia/.local/share/zorvik",
       "/home/pia/.config/zorvik"},
      {"XDG folders", {"/home/pia", "/srv/data", "/srv/cfg", "/appdata"}, "/srv/data/zorvik", "/srv/cfg/zorvik"},
      {"empty XDG variables",
       {"/home/pia", "", "", nullptr},
       "/home/pia/.local/share/zorvik",
       "/home/pia/.config/zorvik"},
      {"relative XDG variables are ignored",
       {"/home/pia", "data", "./cfg", nullptr},
       "/home/pia/.local/share/zorvik",
       "/home/pia/.config/zorvik"},
      {"trailing slashes", {"/home/pia/", "/srv/data//", "/", nullptr}, "/srv/data/zorvik", "/zorvik"},
      {"XDG folders without a home",
       {nullptr, "/srv/data", "/srv/cfg", nullptr},
       "/srv/data/zorvik",
       "/srv/cfg/zorvik"},
      {"a relative home", {"pia", nullptr, "cfg", nullptr}, temp + "zorvik", ""},
      {"nothing set", {nullptr, nullptr, nullptr, "/appdata"}, temp + "zorvik", ""},
#endif
  };
  // set lives for one iteration, so each case's variables are restored before the next case.
  for (const Case& c : cases) {
    const SetFolderVariables set(c.variables);
    EXPECT_EQ(UserDataFolder("Zorvik"), c.data.c_str()) << c.what;
    EXPECT_EQ(UserConfigFolder("Zorvik"), c.config.c_str()) << c.what;
  }
  // Named, not made: the caller makes a folder when it writes there.
  const TempDir dir;
  const std::string data = dir.File("data");
  // All four variables point at a folder that does not exist, and neither call makes it.
  const SetFolderVariables set({dir.path().c_str(), data.c_str(), data.c_str(), data.c_str()});
  for (const RtString& named : {UserDataFolder("Zorvik"), UserConfigFolder("Zorvik")}) {
    EXPECT_FALSE(std::filesystem::exists(named.c_str())) << named.c_str();
  }
  EXPECT_FALSE(std::filesystem::exists(data));
}

// An unset variable reads as empty. GetEnv of an empty name lists every variable as a NAME=value
// line ending in a newline. PutEnv changes the process's own environment, an empty value removes
// the variable, and a name holding = is refused rather than split into BAD.
TEST(Environment, GetAndPut) {
  EXPECT_EQ(GetEnv("KVN_SURELY_UNSET_VARIABLE"), "");
  PutEnv("KVN_FILES_TEST", "a value");
  EXPECT_EQ(GetEnv("KVN_FILES_TEST"), "a value");
  EXPECT_STREQ(std::getenv("KVN_FILES_TEST"), "a value") << "programs started now inherit it";
  const std::string all = GetEnv("").c_str();
  EXPECT_NE(all.find("KVN_FILES_TEST=a value\n"), std::string::npos);
  EXPECT_EQ(all.back(), '\n');
  PutEnv("KVN_FILES_TEST", "");
  EXPECT_EQ(std::getenv("KVN_FILES_TEST"), nullptr);
  PutEnv("BAD=NAME", "x");
  EXPECT_EQ(std::getenv("BAD"), nullptr);
}

}  // namespace
}  // namespace kvn::test
