// Open and Save As on every kind of thing a name can stand for here: regular files, FIFOs,
// devices, symbolic links (to a file and dangling), hard links, another user's file, a writable
// file in a directory the user may not write, wildcards, "~/" names, UTF-8 names and names too
// long. Each case runs in a child process as an ordinary user (as "nobody" when the suite runs
// as root), so permissions bind, and a case that would hang ends as a failure. What the user
// saw (messages, questions, the title), what the program holds (the file name, the table,
// is_saved) and what is on disk afterwards (type, mode, owner, links, inode, bytes, the
// directory's other entries) are compared as one line of text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/chanfile.h"
#include "files/filecmd.h"
#include "harness.h"
#include "ordinary_user.h"
#include "shots.h"
#include "temp_dir.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/fileio.h"
#include "platform/keys.h"
#include "stdpanel/panels.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* not_found = "File Not Found or Cannot Open File";
constexpr const char* overwrite = "File Exists.  Overwrite?";
constexpr const char* cannot_create = "Cannot Open File For Output";
constexpr const char* unsaved = "Channel Table Not Saved.  Are You Sure?";
// These bytes mark a fixture that was not overwritten: make_old() writes them and describe()
// reports them as "old". They must stay different from both the sample file and the text a save
// produces, or the content words could no longer be told apart.
const std::string old_bytes = "the old file\r\n";

// Read once, by the test's own process: the ordinary user the cases run as may not reach the
// source tree (a checkout in root's home).
const std::string& sample_file() {
  // The static is filled by the first call and kept, so that first call has to come from a process
  // that can read the source tree. The table test makes it in its opening assertion, before a
  // child starts.
  static const std::string bytes = read_file(fs::path(RMP_SOURCE_DIR) / "data" / "CLUB.RMP");
  return bytes;
}

// Runs the rows together as C strings to give one value for the whole table. run_case() takes it
// before and after the command, and equal strings mean the table was left as edited.
std::string table_rows() {
  std::string all;
  for (char* row : channel_list) all += row;
  return all;
}

// An empty vector gives "[]", and {"a", "b"} gives "[a|b]". The bar goes before each element
// except the first, so an empty answer and an empty list element stay visible in the outcome line.
std::string joined(const std::vector<std::string>& v) {
  std::string s = "[";
  for (size_t i = 0; i < v.size(); ++i) s += (i ? "|" : "") + v[i];
  return s + "]";
}

// The title between the frame's corners, without the frame.
std::string title() {
  // Only frame characters at the two ends are trimmed; one inside the title stays. A row of
  // nothing but frame gives "". The longest title expected below is "..." plus 45 characters,
  // which is exactly the 48 read here and leaves nothing to trim.
  std::string row = screen_text(1, 2, 48);
  const size_t first = row.find_first_not_of('\xC4');
  const size_t last = row.find_last_not_of('\xC4');
  return first == std::string::npos ? "" : row.substr(first, last - first + 1);
}

// Words stand in for numeric ids because the ordinary user's id depends on the machine, while the
// expected lines are fixed text.
std::string owner_of(uid_t uid) {
  return uid == ordinary_uid() ? "user" : uid == 0 ? "root" : "other";
}

// What is at `p` (a link is shown with what it leads to): its type, and for a regular file its
// mode, owner, link count, whether it is still the inode `inode`, and whose bytes it holds.
std::string describe(const fs::path& p, ino_t inode, const std::string& new_bytes) {
  // lstat comes first so that a symbolic link is seen as a link and not as its target. Any lstat
  // failure counts as "none", not just a missing name.
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) return "none";
  if (S_ISLNK(st.st_mode)) {
    if (::stat(p.c_str(), &st) != 0) return "link>none";
    // The stat above has already succeeded, so the target exists and can be resolved. canonical()
    // follows the whole chain, so the nested call gets a path that is no longer a link and the
    // recursion ends after one step. A link to a file with mode 600 gives "link>file 600 ...".
    return "link>" + describe(fs::canonical(p), inode, new_bytes);
  }
  // These type checks must stay ahead of read_file(): opening a FIFO for reading with no writer
  // blocks, and a device has no fixed content to compare. Only regular files get past them.
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISCHR(st.st_mode)) return "chardev";
  if (S_ISDIR(st.st_mode)) return "dir";
  if (!S_ISREG(st.st_mode)) return "other";
  char mode[8];
  // The mask keeps the permission bits together with the set-id and sticky bits, at most four
  // octal digits, so eight bytes are enough. 0640 is shown as "640", and the padding keeps a small
  // mode at three digits.
  std::snprintf(mode, sizeof mode, "%03o", unsigned(st.st_mode & 07777));
  // Read with the rights of the calling process, which in run_case() is the ordinary user. A file
  // with mode 0200 therefore shows no bytes and is reported as "other(0)", as one Open case
  // expects. For unknown content the size is given as a first clue.
  const std::string bytes = read_file(p);
  const std::string content = bytes == new_bytes      ? "new"
                              : bytes == old_bytes    ? "old"
                              : bytes == sample_file() ? "sample"
                                                       : "other(" + std::to_string(bytes.size()) + ")";
  // "same" means the file was written in place or not touched, and "new" that another file now has
  // the name. The two words "new new" thus say different things: a new inode, then the newly saved
  // bytes. A file that did not exist before has inode 0 to compare with, so it also counts as new.
  return std::string("file ") + mode + " " + owner_of(st.st_uid) + " links=" +
         std::to_string(st.st_nlink) + (st.st_ino == inode ? " same" : " new") + " " + content;
}

// The names in a directory, sorted, so a stray temporary file shows.
std::string entries(const fs::path& dir) {
  // The iterator gives names in no fixed order, so they are sorted before comparison. The order is
  // by byte, which puts capitals first: "[Old.rmp|alias.rmp|home]". A directory that cannot be
  // opened gives "[]" through the error code, without an exception.
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return joined(names);
}

// The first two take the name from keys typed into the dialog's field. open_named passes it
// straight to open_file(), so no keys are queued for it.
enum class how { save_as, open_typed, open_named };

// One row of the table. Rows are filled in by position, so a field that is added or moved here
// changes the meaning of every row below.
struct kind_case {
  const char* what;
  bool needs_root;  // the fixture needs root (a device node, a file of another user)
  std::function<void(const fs::path&)> make;  // makes the fixture in the directory
  how command;
  std::string typed;  // typed into the File field, or the name given to Open
  // Replies to questions, in order: 1 agrees and 0 refuses, as in the "existing file, No" case.
  // Some rows supply a reply although they expect "questions=[]"; an unexpected question then
  // still shows up in the outcome line.
  std::vector<int> answers;
  // Often the typed name, but not necessarily. The hard link case saves a.rmp and inspects b.rmp,
  // and cases that should create nothing inspect "home" so that the listing beside it is the whole
  // directory. This is a bare pointer, so a string it points into must outlive the table.
  const char* look;   // what is inspected afterwards, relative to the directory
  std::string want;   // the outcome line
};

// Runs one case as the ordinary user, in `dir`, and gives back its outcome line.
std::string run_case(const kind_case& c, const fs::path& dir) {
  // The true asks for the ordinary user; the root test below passes false. The working directory,
  // HOME, umask and program globals set inside change only in the child, so one case cannot affect
  // the next.
  return in_child(true, [&] {
    headless_session session;
    recording_backend screen;
    panel_recorder recorder;
    set_screen_backend(&screen);
    set_panel_recorder(&recorder);
    // Relative names in the table are resolved from here, so typing "New.rmp" means that name
    // inside the fixture directory.
    fs::current_path(dir);
    ::setenv("HOME", (dir / "home").c_str(), 1);
    ::umask(022);
    // A known starting name makes failure visible: when a command is refused, the expected line
    // still has "title=UNTITLED filename=UNTITLED".
    std::strcpy(filename, "UNTITLED");
    std::strcpy(filespec, "*.*");
    reset_radio_settings();
    new_channel_list();
    fio_clear_failures();
    // Unsaved work: one channel edited.
    char row[channel_row_size];
    merge_channel(row, 7, "146.520", 1, " 00.000", 1, 1, 1);
    replace_channel(7, row);
    // Marks the table as unsaved, which is why each Open case expects the "Not Saved" question
    // first, and why "saved=1" can only come from the command under test.
    is_saved = 0;
    // title() reads the screen, so the starting title has to be drawn before the command. A
    // command that fails may never draw it again.
    update_title();
    // Both snapshots are taken before the command runs, because Open may replace the table.
    // Afterwards they are what "edited" and "new" are measured against.
    const std::string edited = table_rows();
    const std::string new_bytes = channel_file_text();

    struct stat st;
    // stat follows links, so for alias.rmp this is the inode of the file it leads to, the same one
    // describe() compares after resolving the link. If nothing is there, as with a new name or a
    // dangling link, it is 0.
    const ino_t inode = ::stat((dir / c.look).c_str(), &st) == 0 ? st.st_ino : 0;
    for (int a : c.answers) recorder.answers.push_back(a);
    if (c.command != how::open_named) {
      // A first key replaces the field's text; one that is then taken back leaves it empty.
      screen.keys.push_back(ascii_key(' '));
      screen.keys.push_back(keys::backspace);
      // The loop variable is unsigned so that a byte such as 0x82 arrives as 130 and not as a
      // negative number where char is signed. Bytes from 0x80 up go in as they are, and the rest
      // through ascii_key().
      for (unsigned char ch : c.typed) screen.keys.push_back(ch < 0x80 ? ascii_key(char(ch)) : ch);
      screen.keys.push_back(keys::enter);
    }
    switch (c.command) {
      case how::save_as:
        saveas_file();
        break;
      case how::open_typed:
        // A null name makes Open ask for one, and the keys queued above answer it.
        open_file(nullptr);
        break;
      case how::open_named:
        open_file(c.typed.c_str());
        break;
    }
    const std::string rows = table_rows();
    // "loaded" means anything that is neither the edited table nor a blank one; the content is not
    // compared with the file. "blank" would expose an Open that cleared the table and then failed.
    const std::string table = rows == edited               ? "edited"
                              : is_blank_channel_list()    ? "blank"
                                                           : "loaded";
    // The temporary directory's own name is written DIR.
    const auto shorter = [&](std::string s) {
      // The temporary directory's name cannot appear in a fixed expected line. rfind with position
      // 0 only tests the start of the string, so "<dir>/home/x.rmp" becomes "DIR/home/x.rmp" and
      // "New.rmp" is unchanged. A title shortened to "..." no longer starts with the prefix and
      // would stay as it is.
      const std::string prefix = dir.string() + "/";
      return s.rfind(prefix, 0) == 0 ? "DIR/" + s.substr(prefix.size()) : s;
    };
    // The listing is of the inspected item's own directory. For "RO/w.rmp" it is the inside of RO,
    // which gives "[w.rmp]" with no "home" in it.
    const fs::path look = dir / c.look;
    std::string out = "questions=" + joined(recorder.questions) +
                      " errors=" + joined(recorder.errors) + " title=" + shorter(title()) +
                      " filename=" + shorter(filename) + " table=" + table +
                      " saved=" + std::to_string(is_saved) + " " + describe(look, inode, new_bytes) +
                      " beside=" + entries(look.parent_path());
    // The recorder is a local object, so the program's pointer to it is taken away before it is
    // destroyed.
    set_panel_recorder(nullptr);
    return out;
  });
}

void make_sample(const fs::path& p) { write_file(p, sample_file()); }
void make_old(const fs::path& p, mode_t mode) {
  // Written first and given its mode second: the umask would otherwise narrow the mode, and a file
  // made 0444 from the start would be harder to fill.
  write_file(p, old_bytes);
  ::chmod(p.c_str(), mode);
}

TEST(FileKinds, OpenAndSaveAsOnEveryKindOfName) {
  // Besides checking the fixture, this call loads the sample while still in the test's own
  // process. An empty sample would also make describe() unable to tell it from a file that cannot
  // be read.
  ASSERT_FALSE(sample_file().empty()) << "the sample channel file is missing";
  const std::string long_name = std::string(251, 'x') + ".rmp";  // 255 bytes, the most there is
  const std::string longer_name = std::string(252, 'x') + ".rmp";
  // Every row gets a new directory holding only "home" and what its fixture makes, which is why
  // "home" appears in most of the listings. A wanted line has to match in full, so any change to
  // the format in run_case() means changing all the rows.
  const std::vector<kind_case> cases = {
      // ---- Save As ----
      {"a new name", false, [](const fs::path&) {}, how::save_as, "New.rmp", {}, "New.rmp",
       "questions=[] errors=[] title=New.rmp filename=New.rmp table=edited saved=1 "
       "file 644 user links=1 new new beside=[New.rmp|home]"},
      {"an existing file keeps its mode", false,
       [](const fs::path& d) { make_old(d / "Old.rmp", 0640); }, how::save_as, "Old.rmp", {1},
       "Old.rmp",
       "questions=[File Exists.  Overwrite?] errors=[] title=Old.rmp filename=Old.rmp "
       "table=edited saved=1 file 640 user links=1 new new beside=[Old.rmp|home]"},
      {"an existing file, No", false, [](const fs::path& d) { make_old(d / "Old.rmp", 0640); },
       how::save_as, "Old.rmp", {0}, "Old.rmp",
       "questions=[File Exists.  Overwrite?] errors=[] title=UNTITLED filename=UNTITLED "
       "table=edited saved=0 file 640 user links=1 same old beside=[Old.rmp|home]"},
      {"a FIFO is left alone", false,
       [](const fs::path& d) { ::mkfifo((d / "pipe.rmp").c_str(), 0644); }, how::save_as,
       "pipe.rmp", {1}, "pipe.rmp",
       "questions=[] errors=[Cannot Open File For Output] title=UNTITLED filename=UNTITLED "
       "table=edited saved=0 fifo beside=[home|pipe.rmp]"},
      {"a device is left alone", true,
       [](const fs::path& d) { ::mknod((d / "dev.rmp").c_str(), S_IFCHR | 0666, makedev(1, 3)); },
       how::save_as, "dev.rmp", {1}, "dev.rmp",
       "questions=[] errors=[Cannot Open File For Output] title=UNTITLED filename=UNTITLED "
       "table=edited saved=0 chardev beside=[dev.rmp|home]"},
      {"a dangling link is written through", false,
       [](const fs::path& d) { fs::create_symlink("target.rmp", d / "link.rmp"); }, how::save_as,
       "link.rmp", {1}, "link.rmp",
       "questions=[] errors=[] title=link.rmp filename=link.rmp table=edited saved=1 "
       "link>file 644 user links=1 new new beside=[home|link.rmp|target.rmp]"},
      {"a link to a file is written through", false,
       [](const fs::path& d) {
         // The link's target is relative and is resolved from the link's own directory. The
         // outcome has to show that the link survives, that its target has the new bytes under a
         // new inode, and that mode 600 was carried over.
         make_old(d / "Old.rmp", 0600);
         fs::create_symlink("Old.rmp", d / "alias.rmp");
       },
       how::save_as, "alias.rmp", {1}, "alias.rmp",
       "questions=[File Exists.  Overwrite?] errors=[] title=alias.rmp filename=alias.rmp "
       "table=edited saved=1 link>file 600 user links=1 new new beside=[Old.rmp|alias.rmp|home]"},
      {"a file with another link is written in place", false,
       [](const fs::path& d) {
         // Putting a new file in place of a.rmp would leave b.rmp with the old bytes and a link
         // count of 1. Looking at b.rmp and expecting "links=2 same new" proves that the shared
         // inode itself was written.
         make_old(d / "a.rmp", 0644);
         fs::create_hard_link(d / "a.rmp", d / "b.rmp");
       },
       how::save_as, "a.rmp", {1}, "b.rmp",
       "questions=[File Exists.  Overwrite?] errors=[] title=a.rmp filename=a.rmp "
       "table=edited saved=1 file 644 user links=2 same new beside=[a.rmp|b.rmp|home]"},
      {"another user's writable file is written in place and stays theirs", true,
       [](const fs::path& d) { make_old(d / "Theirs.rmp", 0666); }, how::save_as, "Theirs.rmp",
       {1}, "Theirs.rmp",
       "questions=[File Exists.  Overwrite?] errors=[] title=Theirs.rmp filename=Theirs.rmp "
       "table=edited saved=1 file 666 root links=1 same new beside=[Theirs.rmp|home]"},
      {"a writable file in a closed directory is written in place", false,
       [](const fs::path& d) {
         // RO is still writable at this point, so the file can be put in it; the loop below closes
         // it afterwards. Once it is closed no temporary file can be created there, so the save
         // has to go into the existing inode.
         fs::create_directory(d / "RO");
         make_old(d / "RO" / "w.rmp", 0664);
       },
       how::save_as, "RO/w.rmp", {1}, "RO/w.rmp",
       "questions=[File Exists.  Overwrite?] errors=[] title=RO/w.rmp filename=RO/w.rmp "
       "table=edited saved=1 file 664 user links=1 same new beside=[w.rmp]"},
      {"a new name in a closed directory", false,
       [](const fs::path& d) { fs::create_directory(d / "RO"); }, how::save_as, "RO/n.rmp", {},
       "RO/n.rmp",
       "questions=[] errors=[Cannot Open File For Output] title=UNTITLED filename=UNTITLED "
       "table=edited saved=0 none beside=[]"},
      {"a read-only file", false, [](const fs::path& d) { make_old(d / "ro.rmp", 0444); },
       how::save_as, "ro.rmp", {1}, "ro.rmp",
       "questions=[File Exists.  Overwrite?] errors=[Cannot Open File For Output] "
       "title=UNTITLED filename=UNTITLED table=edited saved=0 file 444 user links=1 same old "
       "beside=[home|ro.rmp]"},
      {"a wildcard is never a name", false,
       [](const fs::path& d) { make_old(d / "Old.RMP", 0644); }, how::save_as, "*.RMP", {1},
       "Old.RMP",
       "questions=[] errors=[Cannot Open File For Output] title=UNTITLED filename=UNTITLED "
       "table=edited saved=0 file 644 user links=1 same old beside=[Old.RMP|home]"},
      {"a question mark is never a name", false, [](const fs::path&) {}, how::save_as, "a?.rmp",
       {1}, "home",
       "questions=[] errors=[Cannot Open File For Output] title=UNTITLED filename=UNTITLED "
       "table=edited saved=0 dir beside=[home]"},
      {"an emptied field", false, [](const fs::path&) {}, how::save_as, "", {1}, "home",
       "questions=[] errors=[Cannot Open File For Output] title=UNTITLED filename=UNTITLED "
       "table=edited saved=0 dir beside=[home]"},
      {"a name under the home directory", false, [](const fs::path&) {}, how::save_as,
       "~/x.rmp", {}, "home/x.rmp",
       "questions=[] errors=[] title=DIR/home/x.rmp filename=DIR/home/x.rmp table=edited "
       "saved=1 file 644 user links=1 new new beside=[x.rmp]"},
      {"a letter of the code page", false, [](const fs::path&) {}, how::save_as,
       "n\x82.rmp", {}, "n\xC3\xA9.rmp",
       "questions=[] errors=[] title=n\x82.rmp filename=n\xC3\xA9.rmp table=edited saved=1 "
       "file 644 user links=1 new new beside=[home|n\xC3\xA9.rmp]"},
      {"a name of 255 bytes", false, [](const fs::path&) {}, how::save_as, long_name, {},
       long_name.c_str(),
       "questions=[] errors=[] title=..." + long_name.substr(long_name.size() - 45) +
           " filename=" + long_name + " table=edited saved=1 file 644 user links=1 new new "
           "beside=[home|" + long_name + "]"},
      {"a name of 256 bytes", false, [](const fs::path&) {}, how::save_as, longer_name, {},
       "home",
       "questions=[] errors=[Cannot Open File For Output] title=UNTITLED filename=UNTITLED "
       "table=edited saved=0 dir beside=[home]"},
      // ---- Open ----
      {"a channel file, typed", false, [](const fs::path& d) { make_sample(d / "Club.rmp"); },
       how::open_typed, "Club.rmp", {1}, "Club.rmp",
       "questions=[Channel Table Not Saved.  Are You Sure?] errors=[] title=Club.rmp "
       "filename=Club.rmp table=loaded saved=1 file 644 user links=1 same sample "
       "beside=[Club.rmp|home]"},
      {"a FIFO, typed", false,
       [](const fs::path& d) { ::mkfifo((d / "pipe.rmp").c_str(), 0644); }, how::open_typed,
       "pipe.rmp", {1}, "pipe.rmp",
       "questions=[Channel Table Not Saved.  Are You Sure?] "
       "errors=[File Not Found or Cannot Open File] title=UNTITLED filename=UNTITLED "
       "table=edited saved=0 fifo beside=[home|pipe.rmp]"},
      {"a FIFO, named", false,
       [](const fs::path& d) { ::mkfifo((d / "pipe.rmp").c_str(), 0644); }, how::open_named,
       "pipe.rmp", {1}, "pipe.rmp",
       "questions=[Channel Table Not Saved.  Are You Sure?] "
       "errors=[File Not Found or Cannot Open File] title=UNTITLED filename=UNTITLED "
       "table=edited saved=0 fifo beside=[home|pipe.rmp]"},
      {"a device, named", true,
       [](const fs::path& d) { ::mknod((d / "dev.rmp").c_str(), S_IFCHR | 0666, makedev(1, 3)); },
       how::open_named, "dev.rmp", {1}, "dev.rmp",
       "questions=[Channel Table Not Saved.  Are You Sure?] "
       "errors=[File Not Found or Cannot Open File] title=UNTITLED filename=UNTITLED "
       "table=edited saved=0 chardev beside=[dev.rmp|home]"},
      {"a directory, named", false, [](const fs::path& d) { fs::create_directory(d / "SUB"); },
       how::open_named, "SUB", {1}, "SUB",
       "questions=[Channel Table Not Saved.  Are You Sure?] "
       "errors=[File Not Found or Cannot Open File] title=UNTITLED filename=UNTITLED "
       "table=edited saved=0 dir beside=[SUB|home]"},
      {"a file the user may not read", false,
       [](const fs::path& d) {
         // The write bit alone is left, so the user owns the file but cannot read it. The mode is
         // changed after the sample has been written.
         make_sample(d / "Club.rmp");
         ::chmod((d / "Club.rmp").c_str(), 0200);
       },
       how::open_named, "Club.rmp", {1}, "Club.rmp",
       "questions=[Channel Table Not Saved.  Are You Sure?] "
       "errors=[File Not Found or Cannot Open File] title=UNTITLED filename=UNTITLED "
       "table=edited saved=0 file 200 user links=1 same other(0) beside=[Club.rmp|home]"},
      {"a link to a channel file", false,
       [](const fs::path& d) {
         // Open must leave the file alone, so "same sample" is expected of the link's target,
         // while the title and file name keep the link's name.
         make_sample(d / "Club.rmp");
         fs::create_symlink("Club.rmp", d / "alias.rmp");
       },
       how::open_named, "alias.rmp", {1}, "alias.rmp",
       "questions=[Channel Table Not Saved.  Are You Sure?] errors=[] title=alias.rmp "
       "filename=alias.rmp table=loaded saved=1 link>file 644 user links=1 same sample "
       "beside=[Club.rmp|alias.rmp|home]"},
      {"a dangling link", false,
       [](const fs::path& d) { fs::create_symlink("gone.rmp", d / "link.rmp"); },
       how::open_named, "link.rmp", {1}, "link.rmp",
       "questions=[Channel Table Not Saved.  Are You Sure?] "
       "errors=[File Not Found or Cannot Open File] title=UNTITLED filename=UNTITLED "
       "table=edited saved=0 link>none beside=[home|link.rmp]"},
      {"a name under the home directory, typed", false,
       [](const fs::path& d) { make_sample(d / "home" / "Club.rmp"); }, how::open_typed,
       "~/Club.rmp", {1}, "home/Club.rmp",
       "questions=[Channel Table Not Saved.  Are You Sure?] errors=[] title=DIR/home/Club.rmp "
       "filename=DIR/home/Club.rmp table=loaded saved=1 file 644 user links=1 same sample "
       "beside=[Club.rmp]"},
      {"a UTF-8 name", false,
       [](const fs::path& d) { make_sample(d / "caf\xC3\xA9.rmp"); }, how::open_named,
       "caf\xC3\xA9.rmp", {1}, "caf\xC3\xA9.rmp",
       "questions=[Channel Table Not Saved.  Are You Sure?] errors=[] title=caf\x82.rmp "
       "filename=caf\xC3\xA9.rmp table=loaded saved=1 file 644 user links=1 same sample "
       "beside=[caf\xC3\xA9.rmp|home]"},
      {"a name with a line end and an escape", false,
       [](const fs::path& d) { make_sample(d / "a\nb\033.rmp"); }, how::open_named,
       "a\nb\033.rmp", {1}, "a\nb\033.rmp",
       "questions=[Channel Table Not Saved.  Are You Sure?] errors=[] title=a\nb\033.rmp "
       "filename=a\nb\033.rmp table=loaded saved=1 file 644 user links=1 same sample "
       "beside=[a\nb\033.rmp|home]"},
  };
  for (const auto& c : cases) {
    // Adds the case's name to any failure, since all rows report from the same line.
    SCOPED_TRACE(c.what);
    if (c.needs_root && ::geteuid() != 0) continue;  // only root makes these fixtures
    temp_dir t{"rmp-kinds"};
    // Made before the fixture, because one of the Open cases puts its file inside it.
    fs::create_directory(t.path / "home");
    c.make(t.path);
    // Comes after the fixture so that what it made is included, and before the steps below, which
    // set apart the items that must not simply belong to the user.
    hand_over(t.path);
    // Made by root and left root's.
    if (fs::exists(t.path / "Theirs.rmp")) {
      // Has to follow hand_over(), which would otherwise undo it. Changing the owner takes root,
      // and the only row that makes this file is marked needs_root. The assertion stops the test,
      // because with the wrong owner the case would check something else.
      ASSERT_EQ(::chown((t.path / "Theirs.rmp").c_str(), 0, 0), 0);
    }
    // Closed only now, when the fixture is complete. The user still owns RO but has no write bit
    // on it; root would not be held back by that, so the case depends on running as the ordinary
    // user.
    if (fs::exists(t.path / "RO")) ::chmod((t.path / "RO").c_str(), 0555);
    std::string want = c.want;
    EXPECT_EQ(run_case(c, t.path), want);
    std::error_code ec;
    // Gives the owner write access again, without which an ordinary user could not delete what is
    // in RO. Most cases have no such directory, and the error code keeps that from throwing.
    fs::permissions(t.path / "RO", fs::perms::owner_all, fs::perm_options::add, ec);
  }
}

// A file of another user saved by root stays that user's, with its group and mode.
TEST(FileKinds, RootSavingAnotherUsersFileKeepsItsOwnerAndMode) {
  // Both giving the file away and saving it as root need root, so without it there is nothing to
  // test.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can save a file another user owns";
  temp_dir t{"rmp-kinds"};
  const fs::path file = t.path / "Theirs.rmp";
  make_old(file, 0640);
  ASSERT_EQ(::chown(file.c_str(), ordinary_uid(), ordinary_gid()), 0);
  // False keeps the child running as root, so permission bits do not stop the save and what is
  // tested is whether the owner survives.
  const std::string got = in_child(false, [&] {
    headless_session session;
    recording_backend screen;
    panel_recorder recorder;
    set_screen_backend(&screen);
    set_panel_recorder(&recorder);
    reset_radio_settings();
    new_channel_list();
    // The full path is set as the current file name, so save_file() can be called without typing
    // anything and without changing directory.
    std::strcpy(filename, file.c_str());
    recorder.answers.push_back(1);
    save_file();
    struct stat st;
    // The type is spelled out because both returns of the lambda must have the same type for it to
    // be deduced.
    if (::stat(file.c_str(), &st) != 0) return std::string("gone");
    char line[128];
    // The number of errors is enough here, since none is expected. The group is compared as well
    // as the owner, because a file newly created by root would normally not have the ordinary
    // user's group.
    std::snprintf(line, sizeof line, "errors=%zu saved=%d %o %s %s", recorder.errors.size(),
                  is_saved, unsigned(st.st_mode & 07777), owner_of(st.st_uid).c_str(),
                  st.st_gid == ordinary_gid() ? "group" : "other-group");
    set_panel_recorder(nullptr);
    // The table has not changed since the save, so its text can be generated again and compared
    // with the file.
    return std::string(line) + (read_file(file) == channel_file_text() ? " new" : " not-new");
  });
  EXPECT_EQ(got, "errors=0 saved=1 640 user group new");
}

}  // namespace
