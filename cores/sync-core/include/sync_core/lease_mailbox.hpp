#pragma once
// Latest-value mailbox whose boxes the callback may keep for a while. Each taken box is tied
// to a return cell; releasing the lease writes the box into its cell, and the producer frees it
// there before it frees the cell again. The callback never allocates or frees a box.
#include <atomic>
#include <cassert>
#include <cstdint>
#include <memory>
#include <utility>

namespace sync_core {

template <class T>
class LeaseMailbox {
public:
  // At most 64 cells, so every cell has its own bit.
  explicit LeaseMailbox(std::uint64_t cells) : count_(cells < 1 ? 1 : cells > 64 ? 64 : cells), cells_(new Cell[count_]) {
    for (std::uint64_t i = 0; i < count_; ++i) cells_[i].bit = std::uint64_t{1} << i;
  }
  ~LeaseMailbox() {
    delete latest_.exchange(nullptr);
    for (std::uint64_t i = 0; i < count_; ++i) delete cells_[i].returned.exchange(nullptr);
  }
  LeaseMailbox(const LeaseMailbox&) = delete;
  LeaseMailbox& operator=(const LeaseMailbox&) = delete;

  // Producer: frees returned boxes (each before its cell is freed), then replaces the slot;
  // a box that was never claimed is freed here.
  void publish(T value) {
    T* box = new T(std::move(value));
    reclaim_returned();
    delete latest_.exchange(box);
  }

  void reclaim_returned() {
    for (std::uint64_t i = 0; i < count_; ++i) {
      T* box = cells_[i].returned.exchange(nullptr, std::memory_order_acquire);
      if (box == nullptr) continue;
      delete box;
      cells_[i].busy.store(0, std::memory_order_release);
    }
  }

  bool closed() const noexcept { return closed_.load(std::memory_order_acquire) != 0; }
  void close() noexcept { closed_.store(1, std::memory_order_release); }
  std::uint64_t cell_count() const { return count_; }
  bool cell_busy(std::uint64_t i) const { return i < count_ && cells_[i].busy.load(std::memory_order_acquire) != 0; }

  // Consumer steps of a claim: a free cell by compare-and-swap, then the newest box.
  bool claim_cell(std::uint64_t& index) noexcept {
    for (std::uint64_t i = 0; i < count_; ++i) {
      std::uint8_t expected = 0;
      if (cells_[i].busy.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        index = i;
        return true;
      }
    }
    return false;
  }
  void free_cell(std::uint64_t index) noexcept {
    if (index < count_) cells_[index].busy.store(0, std::memory_order_release);
  }
  T* take_latest() noexcept { return latest_.exchange(nullptr); }
  std::uint64_t cell_bit(std::uint64_t index) const noexcept { return index < count_ ? cells_[index].bit : 0; }
  // The cell stays busy until the producer has freed the box.
  bool return_box(std::uint64_t index, T* box) noexcept {
    if (index >= count_) {
      assert(!"lease cell outside the mailbox");
      return false;
    }
    cells_[index].returned.store(box, std::memory_order_release);
    return true;
  }

private:
  struct Cell {
    std::atomic<T*> returned{nullptr};
    std::uint64_t bit = 0;
    std::atomic<std::uint8_t> busy{0};
  };
  const std::uint64_t count_;
  std::unique_ptr<Cell[]> cells_;
  std::atomic<T*> latest_{nullptr};
  std::atomic<std::uint8_t> closed_{0};
};

// A box the consumer holds; releasing (or destroying) it sends the box back through its cell.
template <class T>
class MailboxLease {
public:
  MailboxLease() = default;
  MailboxLease(std::shared_ptr<LeaseMailbox<T>> mailbox, T* box, std::uint64_t cell)
      : mailbox_(std::move(mailbox)), box_(box), cell_(cell), bit_(mailbox_->cell_bit(cell)) {}
  MailboxLease(MailboxLease&& other) noexcept { *this = std::move(other); }
  MailboxLease& operator=(MailboxLease&& other) noexcept {
    if (this != &other) {
      release();
      mailbox_ = std::move(other.mailbox_);
      box_ = std::exchange(other.box_, nullptr);
      cell_ = other.cell_;
      bit_ = other.bit_;
    }
    return *this;
  }
  ~MailboxLease() { release(); }

  explicit operator bool() const { return box_ != nullptr; }
  T& operator*() const { return *box_; }
  T* operator->() const { return box_; }
  std::uint64_t cell() const { return cell_; }
  std::uint64_t bit() const { return bit_; }

  void release() noexcept {
    if (box_ != nullptr && mailbox_) mailbox_->return_box(cell_, box_);
    box_ = nullptr;
    mailbox_.reset();
  }

private:
  std::shared_ptr<LeaseMailbox<T>> mailbox_;
  T* box_ = nullptr;
  std::uint64_t cell_ = 0;
  std::uint64_t bit_ = 0;
};

// The consumer handle: claims leases and closes the mailbox when it goes away.
template <class T>
class LeaseMailboxConsumer {
public:
  LeaseMailboxConsumer() = default;
  explicit LeaseMailboxConsumer(std::shared_ptr<LeaseMailbox<T>> mailbox) : mailbox_(std::move(mailbox)) {}
  LeaseMailboxConsumer(LeaseMailboxConsumer&&) noexcept = default;
  LeaseMailboxConsumer& operator=(LeaseMailboxConsumer&& other) noexcept {
    if (this != &other) {
      close();
      mailbox_ = std::move(other.mailbox_);
    }
    return *this;
  }
  ~LeaseMailboxConsumer() { close(); }

  // The newest box under a lease, or an empty lease when the mailbox is closed, no cell is
  // free (nothing is taken then) or nothing is waiting (the cell is freed again).
  MailboxLease<T> claim_latest() noexcept {
    if (!mailbox_ || mailbox_->closed()) return {};
    std::uint64_t cell = 0;
    if (!mailbox_->claim_cell(cell)) return {};
    T* box = mailbox_->take_latest();
    if (box == nullptr) {
      mailbox_->free_cell(cell);
      return {};
    }
    return MailboxLease<T>(mailbox_, box, cell);
  }

  bool closed() const { return !mailbox_ || mailbox_->closed(); }

private:
  void close() noexcept {
    if (mailbox_) mailbox_->close();
    mailbox_.reset();
  }
  std::shared_ptr<LeaseMailbox<T>> mailbox_;
};

template <class T>
struct LeaseMailboxEnds {
  std::shared_ptr<LeaseMailbox<T>> producer;
  LeaseMailboxConsumer<T> consumer;

  static LeaseMailboxEnds create(std::uint64_t cells) {
    auto mailbox = std::make_shared<LeaseMailbox<T>>(cells);
    return LeaseMailboxEnds{mailbox, LeaseMailboxConsumer<T>(mailbox)};
  }
};

}  // namespace sync_core
