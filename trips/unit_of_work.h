#pragma once
// A unit of work on a connection that may already have a transaction open: the desk's fast
// write transaction is joined, otherwise one is started. commit() commits that transaction
// either way and a failure rolls it back, as the workstation's operations always have.

#include <QDebug>
#include <exception>
#include <type_traits>

#include "db/database.h"

namespace trips {

class UnitOfWork {
 public:
  explicit UnitOfWork(db::Database& db)
      : db_(db), owns_(!db.inTransaction()), exceptions_(std::uncaught_exceptions()) {
    if (owns_) db_.begin();
  }
  // A failure rolls the transaction back; a return without commit leaves a joined
  // transaction as the caller had it.
  ~UnitOfWork() {
    if (done_) return;
    if (owns_ || std::uncaught_exceptions() > exceptions_) {
      try {
        db_.rollback();
      } catch (const std::exception& e) {
        // A destructor must not throw; the engine rolls back what the lost connection held.
        qWarning() << "Rollback of a unit of work failed:" << e.what();
      }
    }
  }
  void commit() {
    done_ = true;
    db_.commit();
  }
  UnitOfWork(const UnitOfWork&) = delete;
  UnitOfWork& operator=(const UnitOfWork&) = delete;

 private:
  db::Database& db_;
  bool owns_;
  int exceptions_;
  bool done_ = false;
};

// Runs work atomically without committing someone else's transaction: inside the caller's
// transaction when one is open (the caller commits), else in one of its own that is committed
// here. Used by the operations that "leave committing to their callers".
template <typename F>
auto atomically(db::Database& db, F&& work) {
  if (db.inTransaction()) return work();
  db::Database::Transaction t(db);
  if constexpr (std::is_void_v<decltype(work())>) {
    work();
    t.commit();
  } else {
    auto r = work();
    t.commit();
    return r;
  }
}

}  // namespace trips
