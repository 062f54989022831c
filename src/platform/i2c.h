// I2C adapters the kernel drives, through i2c-dev (/dev/i2c-N): USB adapters, a board's I2C pins,
// a PC's own buses. An adapter is opened for one command and claimed for it, its functions are
// asked first (it must offer plain I2C transfers), and each transfer is one I2C_RDWR of one or
// two messages: a write, a read, or a write followed by a read after a repeated start.
//
// The claim is an advisory exclusive lock (flock) on the opened device, taken without waiting:
// it is the device's, not its name's, so a udev link and the node it leads to are one adapter,
// and it ends when the device is closed, however the program ends. It keeps out every program
// that takes the same lock (a second rmp); a tool that opens the adapter without it (i2cget,
// i2cdump) is not kept out.
//
// Every call the program makes of i2c-dev goes through the i2c_kernel below, so a test can put a
// double of the kernel exactly where the kernel is.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

// What a kernel I2C adapter says; the first "%s" is the adapter (I2C-1) or its path.
namespace i2c_messages {
constexpr const char* no_acknowledge = "%s: No Acknowledge from the Radio's Memory";
constexpr const char* bus_busy = "%s: Bus Busy (Another Master, or a Line Held Low)";
constexpr const char* gone = "%s: The Adapter Has Gone (Unplugged?)";
constexpr const char* timed_out = "%s: The Adapter Timed Out";
constexpr const char* arbitration_lost = "%s: Bus Arbitration Lost (Another Master on the Bus?)";
constexpr const char* cannot_transfer = "%s: The Adapter Cannot Make This Transfer";
constexpr const char* no_such_adapter = "%s: No Such I2C Adapter (Is the i2c-dev Module Loaded?)";
constexpr const char* not_an_adapter_kind = "%s: Not an I2C Adapter (It Is %s)";
constexpr const char* not_i2c_dev = "%s: Not an I2C Adapter (Not an i2c-dev Device)";
constexpr const char* nothing_behind = "%s: No I2C Adapter Behind This Device (Unplugged?)";
constexpr const char* cannot_claim = "%s: Cannot Be Claimed (%s)";
constexpr const char* still_held = "%s: The Adapter Does Not Answer (a Transfer Still Holds It)";
constexpr const char* functions_unknown = "%s (%s): Functions Unknown: %s";
constexpr const char* not_an_adapter = "Not an I2C Adapter";
constexpr const char* smbus_only = "%s (%s): SMBus Only, No Plain I2C Transfers";
constexpr const char* took_over = "%s: The Adapter Does Not Answer (a Transfer Took Over %s s)";
constexpr const char* no_answer = "%s: The Adapter Does Not Answer";
constexpr const char* not_open = "%s: Adapter Not Open";
}  // namespace i2c_messages
#include <vector>

// ---- the kernel's side -----------------------------------------------------------------------
// Each returns what the system call returns and leaves the reason in errno.
struct i2c_kernel {
  virtual ~i2c_kernel() = default;
  virtual int stat(const char* path, struct stat* st) = 0;
  virtual int open(const char* path, int flags) = 0;
  virtual int fstat(int fd, struct stat* st) = 0;
  // Every ioctl on an adapter: I2C_FUNCS and I2C_RDWR.
  virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
  // The adapter's claim: LOCK_EX | LOCK_NB on the opened device.
  virtual int flock(int fd, int operation) = 0;
  virtual int close(int fd) = 0;
};

// Installs a kernel (not owned); null goes back to the machine's.
void set_i2c_kernel(i2c_kernel* kernel);
i2c_kernel& get_i2c_kernel();

// The major number of i2c-dev's character devices; the minor is the adapter's number.
constexpr unsigned i2c_dev_major = 89;

// ---- naming an adapter -----------------------------------------------------------------------
// --i2c DEVICE: a bus number ("1") is /dev/i2c-1; anything else is a path.
std::string i2c_device_path(const std::string& device);
// The adapter's number: N of /dev/i2c-N, else the minor number of the i2c-dev device the path
// leads to (a udev link such as /dev/i2c-radio); -1 when neither tells.
int i2c_bus_number(const std::string& path);
// "I2C-N" for the screen and the messages; the path itself when the number is not known.
std::string i2c_label(const std::string& path);

// ---- one adapter for one command -------------------------------------------------------------
// The most bytes one message carries: every adapter known takes this much in one transfer
// (some USB bridges no more than 60), so reads of more are split by the caller.
constexpr size_t i2c_max_message = 32;
// How long one transfer may take before the adapter counts as not answering. Each transfer of a
// 24C16 lasts a few milliseconds even at 100 kHz.
constexpr unsigned i2c_transfer_timeout_ms = 2000;
// Tests shorten it; 0 gives the normal one back.
void set_i2c_transfer_timeout_ms(unsigned ms);

struct i2c_adapter {
  int fd = -1;
  std::string path;   // as opened
  std::string label;  // "I2C-N", for messages
  bool lost = false;  // a transfer never came back: the adapter is not used again
};

// Opens and claims DEVICE (a path or a bus number) for transfers. A path that is not an i2c-dev
// device (a regular file, a directory, a FIFO, /dev/null, ...) is refused before anything is sent
// to it, as is an adapter without plain I2C transfers, and an adapter another program has claimed
// ("I2C-7 In Use by Another Program") before anything is asked of it. false and the message when
// it cannot be used. i2c_close gives the claim back.
bool i2c_open(const std::string& device, i2c_adapter& adapter, std::string& error);
void i2c_close(i2c_adapter& adapter);

enum class i2c_result {
  ok,
  nack,   // the device did not acknowledge (not there, or inside its write cycle)
  failed  // the adapter failed: busy, gone, timed out, or it cannot make the transfer
};

// One transfer to the 7-bit `address`: `out` is written (none: no write message), then, when
// in_len is not 0, in_len bytes are read into `in` after a repeated start. Messages are at most
// i2c_max_message bytes. A failure leaves its message in `error`; a nack leaves none. An adapter
// failure that may pass (i2c_errno_is_transient) is tried once more before it counts.
i2c_result i2c_transfer(i2c_adapter& adapter, uint8_t address, const uint8_t* out,
                        size_t out_len, uint8_t* in, size_t in_len, std::string& error);

// The messages are short enough for an error panel (68 characters) with a short device path.
constexpr size_t i2c_message_width = 68;

// The message for an errno of a transfer on the adapter labelled `label`.
std::string i2c_errno_message(const std::string& label, int error_number);
// Whether the kernel's adapters mean a missing acknowledge by that errno.
bool i2c_errno_is_nack(int error_number);
// Whether the adapter's failure may pass at once: a bus busy for a moment, arbitration lost to
// another master, a timeout, a transfer the adapter could not take just then.
bool i2c_errno_is_transient(int error_number);
// How long a transfer that failed so waits before its second try: about one write cycle.
constexpr unsigned i2c_retry_pause_ms = 10;

// ---- finding adapters ------------------------------------------------------------------------
struct i2c_adapter_info {
  int bus = -1;        // N of /dev/i2c-N
  std::string device;  // /dev/i2c-N
  std::string name;    // the adapter's name as sysfs gives it; empty when it gives none
};
// The adapters i2c-dev offers, by number, from SYSFS/class/i2c-dev (SYSFS is /sys but in tests).
std::vector<i2c_adapter_info> i2c_list_adapters(const std::string& sysfs = "/sys");
