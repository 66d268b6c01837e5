// The way a folder below the application layer reaches the state of the run under way: the run
// context attaches its own object at the start of a run and detaches it at the end; outside a run
// (a program's settings function, the tests of one folder alone) a standby object serves.
#pragma once

namespace kvn {

template <class State>
class RunStateSlot {
 public:
  State& Get() { return run_ != nullptr ? *run_ : standby_; }
  void Use(State* run) { run_ = run; }

 private:
  State* run_ = nullptr;
  State standby_;
};

}  // namespace kvn
