#pragma once
// A byte-oriented file with its own buffer, so that the single-byte operations of the
// format readers and writers do not cost one system call each. The sample codec converts
// bytes where they lie in the buffer; large reads and writes pass it by. Either way the
// bytes are copied no more than once between the system and their place.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/disk_fault.hpp"

namespace kwm::platform {

class File {
 public:
  File() = default;
  // fault: the test disk its writes go to; none for a real disk.
  File(int fd, std::string name, DiskFault* fault = nullptr);
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Name() const { return name_; }

  // Reads up to n bytes; gives the number that came (fewer at the end of the file, or
  // after a failure, which the file records: see Failed).
  size_t Read(void* destination, size_t n);
  // As Read, but an I/O error (EIO) sets hardwareFailure instead of being recorded.
  size_t ReadReportingHardware(void* destination, size_t n, bool& hardwareFailure);
  // The next n bytes (n at most kInPlaceBytes) where they lie in the file's own buffer,
  // for a caller that converts them there instead of copying them out: gives how many
  // there are (fewer at the end of the file or after a failure, as Read) and points
  // `bytes` at them. They count as read and stay valid until the next call on the file.
  size_t ReadInPlace(size_t n, const unsigned char*& bytes);
  // Room for n bytes (n at most kInPlaceBytes) at the end of the pending output, for the
  // caller to fill before the next call on the file; they count as written. nullptr once
  // a write has failed, or when the buffered bytes before them cannot be written out.
  unsigned char* WriteInPlace(size_t n);
  static constexpr size_t kInPlaceBytes = size_t{1} << 16;

  // Writes n bytes; gives the number accepted. A full disk (or a device that takes no
  // more) gives a short count, here or at a later Write, Flush or Close; once a write
  // has failed every later one gives 0. Other failures are recorded (see Failed).
  size_t Write(const void* source, size_t n);
  // Copies up to n bytes from the source's position to this file's position inside the
  // kernel (copy_file_range: no copy through the program), after the bytes the source has
  // read ahead and those this file holds back. Gives the number copied, fewer when the
  // source ends. Gives fewer, or 0, also where the kernel cannot copy between the two
  // files, under an armed disk fault (tests), or on a failure other than a full disk: the
  // caller moves the rest by ordinary reads and writes, which meet and report it. A full
  // disk marks this file as a short Write does.
  size_t CopyInKernel(File& source, size_t n);
  // Moves to an absolute position; false when the system refuses.
  bool Seek(int64_t position);
  int64_t Position() const { return position_; }
  int64_t Size();
  bool AtEnd();
  // Writes out buffered bytes; false when some could not be written.
  bool Flush();
  // Flushes and closes; false when buffered bytes were lost, whatever the reason. Never
  // ends the program.
  bool Close();
  // True once any write has come up short.
  bool WriteFailed() const { return writeFailed_; }
  // True once a system call failed for a reason other than a full disk or a reported
  // hardware failure; from then on nothing more is read or written. The drivers report
  // it as a run-time error.
  bool Failed() const { return !failure_.empty(); }
  // The system's text of the first such failure ("Bad file descriptor"); empty without.
  const std::string& Failure() const { return failure_; }

 private:
  size_t ReadWith(void* destination, size_t n, bool* hardwareFailure);
  size_t FillReadBuffer(bool* hardwareFailure);
  void DropReadAhead();
  // Writes out the buffer. With recordOtherFailures a failure other than a full disk is
  // recorded as the file's failure; without, it only sets writeFailed_.
  bool WriteOut(bool recordOtherFailures);
  // Writes out the buffered bytes up to the file's last page boundary among them and keeps
  // the rest (less than a page) at the buffer's start: the file system then takes whole
  // pages, where a write that ends inside a page has it fill that page twice.
  bool WriteOutWholePages();
  // Writes n bytes to the descriptor; gives the number written (short once a write fails,
  // which sets writeFailed_ and, as above, records other failures).
  size_t WriteFully(const unsigned char* bytes, size_t n, bool recordOtherFailures);
  // Keeps the first failure's reason.
  void Fail(const char* reason);
  size_t RawRead(void* destination, size_t n, bool* hardwareFailure);

  // Four times the largest in-place step: a conversion makes a quarter as many system
  // calls as with a buffer of one step, which shows at tens of megabytes.
  static constexpr size_t kBufferSize = 4 * kInPlaceBytes;
  // The page size of the usual file systems, which buffered writes end on.
  static constexpr size_t kPageBytes = 4096;
  // Reads and writes of at least this many bytes go straight between the caller's memory
  // and the system once the buffered bytes before them are taken or written.
  static constexpr size_t kDirectBytes = kBufferSize / 4;
  int fd_ = -1;
  std::string name_;
  DiskFault* fault_ = nullptr;
  int64_t position_ = 0;  // logical position of the next byte
  unsigned char* buffer_ = nullptr;
  size_t readBegin_ = 0;  // read-ahead: buffer_[readBegin_, readEnd_)
  size_t readEnd_ = 0;
  size_t writeCount_ = 0;  // pending output: buffer_[0, writeCount_)
  int64_t sizeSeen_ = -1;  // the size of a regular file when AtEnd last asked
  bool writeFailed_ = false;
  std::string failure_;
};

}  // namespace kwm::platform
