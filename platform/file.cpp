#include "platform/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace kwm::platform {
namespace {

bool IsDiskFull(int error) {
  return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

// Of a write of n bytes, the ones the disk takes: all of them, unless the file's disk
// fault cuts this write.
size_t BytesTheDiskTakes(DiskFault* fault, size_t n) {
  if (fault == nullptr || fault->failAt < 0) return n;
  const int64_t room = fault->failAt - fault->written;
  if (static_cast<int64_t>(n) <= room) {
    fault->written += static_cast<int64_t>(n);
    return n;
  }
  fault->failAt = -1;
  fault->written += room;
  return static_cast<size_t>(room);
}

}  // namespace

File::File(int fd, std::string name, DiskFault* fault)
    : fd_(fd), name_(std::move(name)), fault_(fault) {
  buffer_ = new unsigned char[kBufferSize];
}

// Whoever needed the bytes has called Close and heard of a failure. Close never ends the
// program (a failed write only marks the file), so the destructor never throws.
File::~File() {
  Close();
  delete[] buffer_;
}

File::File(File&& other) noexcept {
  *this = std::move(other);
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    delete[] buffer_;
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
    fault_ = std::exchange(other.fault_, nullptr);
    position_ = other.position_;
    buffer_ = std::exchange(other.buffer_, nullptr);
    readBegin_ = std::exchange(other.readBegin_, 0);
    readEnd_ = std::exchange(other.readEnd_, 0);
    writeCount_ = std::exchange(other.writeCount_, 0);
    sizeSeen_ = std::exchange(other.sizeSeen_, -1);
    writeFailed_ = other.writeFailed_;
    failure_ = std::move(other.failure_);
  }
  return *this;
}

size_t File::RawRead(void* destination, size_t n, bool* hardwareFailure) {
  auto* out = static_cast<unsigned char*>(destination);
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd_, out + got, n - got);
    if (r > 0) {
      got += static_cast<size_t>(r);
      continue;
    }
    if (r == 0) break;
    if (errno == EINTR) continue;
    if (errno == EIO && got > 0) break;  // hand over what came; the next read reports it
    if (errno == EIO && hardwareFailure != nullptr) {
      *hardwareFailure = true;
      break;
    }
    Fail(std::strerror(errno));
    break;
  }
  return got;
}

void File::Fail(const char* reason) {
  if (failure_.empty()) failure_ = reason;
}

void File::DropReadAhead() {
  if (readEnd_ > readBegin_) {
    // The descriptor stands past the read-ahead; bring it back to the logical position.
    if (::lseek(fd_, position_, SEEK_SET) < 0) Fail(std::strerror(errno));
  }
  readBegin_ = readEnd_ = 0;
}

size_t File::FillReadBuffer(bool* hardwareFailure) {
  readBegin_ = 0;
  readEnd_ = RawRead(buffer_, kBufferSize, hardwareFailure);
  return readEnd_;
}

size_t File::Read(void* destination, size_t n) {
  // No caller to hand an I/O error to: RawRead records it as the file's failure.
  return ReadWith(destination, n, nullptr);
}

size_t File::ReadReportingHardware(void* destination, size_t n, bool& hardwareFailure) {
  hardwareFailure = false;
  return ReadWith(destination, n, &hardwareFailure);
}

size_t File::ReadWith(void* destination, size_t n, bool* hardwareFailure) {
  if (fd_ < 0) Fail("File not open");
  if (Failed()) return 0;
  if (writeCount_ > 0) Flush();
  auto* out = static_cast<unsigned char*>(destination);
  size_t got = 0;
  while (got < n) {
    size_t available = readEnd_ - readBegin_;
    if (available > 0) {
      size_t take = std::min(available, n - got);
      std::memcpy(out + got, buffer_ + readBegin_, take);
      readBegin_ += take;
      got += take;
      continue;
    }
    readBegin_ = readEnd_ = 0;
    // A large read takes the rest straight from the system: its next one then starts
    // with an empty buffer and goes straight through as a whole.
    if (n >= kDirectBytes) {
      got += RawRead(out + got, n - got, hardwareFailure);
      break;
    }
    if (FillReadBuffer(hardwareFailure) == 0) break;
  }
  position_ += static_cast<int64_t>(got);
  return got;
}

size_t File::ReadInPlace(size_t n, const unsigned char*& bytes) {
  bytes = buffer_;
  if (fd_ < 0) Fail("File not open");
  if (Failed()) return 0;
  if (writeCount_ > 0) Flush();
  n = std::min(n, kBufferSize);
  size_t available = readEnd_ - readBegin_;
  if (available < n) {
    // What is left moves to the front; the rest of the buffer is filled after it.
    std::memmove(buffer_, buffer_ + readBegin_, available);
    readBegin_ = 0;
    readEnd_ = available + RawRead(buffer_ + available, kBufferSize - available, nullptr);
    available = readEnd_;
  }
  const size_t got = std::min(available, n);
  bytes = buffer_ + readBegin_;
  readBegin_ += got;
  position_ += static_cast<int64_t>(got);
  return got;
}

unsigned char* File::WriteInPlace(size_t n) {
  if (fd_ < 0) Fail("File not open");
  if (writeFailed_ || Failed() || n > kBufferSize) return nullptr;
  DropReadAhead();
  if (Failed()) return nullptr;
  if (kBufferSize - writeCount_ < n && !WriteOutWholePages()) return nullptr;
  unsigned char* room = buffer_ + writeCount_;
  writeCount_ += n;
  position_ += static_cast<int64_t>(n);
  return room;
}

size_t File::Write(const void* source, size_t n) {
  if (fd_ < 0) Fail("File not open");
  if (writeFailed_ || Failed()) return 0;
  DropReadAhead();
  if (Failed()) return 0;
  const auto* in = static_cast<const unsigned char*>(source);
  if (n >= kDirectBytes) {
    // The buffered bytes go first, then the block without a copy into the buffer.
    if (writeCount_ > 0 && !Flush()) return 0;
    const size_t written = WriteFully(in, n, true);
    position_ += static_cast<int64_t>(written);
    return written;
  }
  size_t accepted = 0;
  while (accepted < n) {
    if (writeCount_ == kBufferSize && !WriteOutWholePages()) break;
    size_t take = std::min(kBufferSize - writeCount_, n - accepted);
    std::memcpy(buffer_ + writeCount_, in + accepted, take);
    writeCount_ += take;
    accepted += take;
  }
  position_ += static_cast<int64_t>(accepted);
  return accepted;
}

bool File::Flush() {
  return WriteOut(true);
}

bool File::WriteOut(bool recordOtherFailures) {
  if (fd_ < 0 || writeCount_ == 0) return !writeFailed_;
  WriteFully(buffer_, writeCount_, recordOtherFailures);
  writeCount_ = 0;
  return !writeFailed_;
}

bool File::WriteOutWholePages() {
  const int64_t start = position_ - static_cast<int64_t>(writeCount_);
  const int64_t pageEnd = position_ - position_ % static_cast<int64_t>(kPageBytes);
  if (pageEnd <= start) return WriteOut(true);
  const auto whole = static_cast<size_t>(pageEnd - start);
  if (WriteFully(buffer_, whole, true) < whole) {
    writeCount_ = 0;
    return false;
  }
  std::memmove(buffer_, buffer_ + whole, writeCount_ - whole);
  writeCount_ -= whole;
  return true;
}

size_t File::WriteFully(const unsigned char* bytes, size_t n, bool recordOtherFailures) {
  size_t done = 0;
  while (done < n) {
    const size_t wanted = n - done;
    const size_t taken = BytesTheDiskTakes(fault_, wanted);
    ssize_t r = taken > 0 ? ::write(fd_, bytes + done, taken) : 0;
    if (r > 0) {
      done += static_cast<size_t>(r);
      // A write the disk fault cut is a full disk from its last byte on.
      if (taken == wanted || static_cast<size_t>(r) < taken) continue;
      r = 0;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r == 0 || IsDiskFull(errno) || !recordOtherFailures) {
      writeFailed_ = true;
      break;
    }
    Fail(std::strerror(errno));
    writeFailed_ = true;
    break;
  }
  return done;
}

size_t File::CopyInKernel(File& source, size_t n) {
#if !defined(__linux__) || defined(__EMSCRIPTEN__)
  // No such call for the page's in-memory files: the ordinary copy moves everything.
  (void)source;
  (void)n;
  return 0;
#endif
  if (fd_ < 0 || source.fd_ < 0 || writeFailed_ || Failed() || source.Failed()) return 0;
  // An armed disk fault counts the bytes written one by one: ordinary writes only.
  if ((fault_ != nullptr && fault_->failAt >= 0) || source.writeCount_ > 0) return 0;
  DropReadAhead();
  // The source's read-ahead first: its descriptor stands after those bytes.
  size_t copied = 0;
  const size_t ahead = std::min(source.readEnd_ - source.readBegin_, n);
  if (ahead > 0) {
    copied = Write(source.buffer_ + source.readBegin_, ahead);
    source.readBegin_ += copied;
    source.position_ += static_cast<int64_t>(copied);
    if (copied < ahead) return copied;
  }
  if (copied == n || !Flush()) return copied;
  while (copied < n) {
    const ssize_t r = ::copy_file_range(source.fd_, nullptr, fd_, nullptr, n - copied, 0);
    if (r > 0) {
      copied += static_cast<size_t>(r);
      source.position_ += r;
      position_ += r;
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && IsDiskFull(errno)) writeFailed_ = true;
    break;  // the source's end, or what ordinary reads and writes are to meet
  }
  return copied;
}

bool File::Seek(int64_t position) {
  if (fd_ < 0 || position < 0) return false;
  Flush();
  readBegin_ = readEnd_ = 0;
  if (::lseek(fd_, position, SEEK_SET) < 0) return false;
  position_ = position;
  return true;
}

int64_t File::Size() {
  if (fd_ < 0) Fail("File not open");
  if (Failed()) return 0;
  Flush();
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    Fail(std::strerror(errno));
    return 0;
  }
  return static_cast<int64_t>(st.st_size);
}

bool File::AtEnd() {
  if (fd_ < 0) Fail("File not open");
  if (Failed()) return true;
  if (readEnd_ > readBegin_) return false;
  // Short of the size last seen the answer is known without asking the system again (a
  // file cut meanwhile gives a short read instead).
  if (position_ < sizeSeen_) return false;
  if (writeCount_ > 0) Flush();
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    Fail(std::strerror(errno));
    return true;
  }
  if (S_ISREG(st.st_mode)) {
    sizeSeen_ = static_cast<int64_t>(st.st_size);
    return position_ >= sizeSeen_;
  }
  // A pipe or device: only a read can tell.
  return FillReadBuffer(nullptr) == 0;
}

bool File::Close() {
  if (fd_ < 0) return true;
  // Every failure of the last write is the caller's to report as a failed write.
  bool ok = WriteOut(false);
  if (::close(fd_) != 0 && (errno == EIO || IsDiskFull(errno))) ok = false;
  fd_ = -1;
  return ok && !writeFailed_;
}

}  // namespace kwm::platform
