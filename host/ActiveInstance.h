// Which host object the plug-in interface's callbacks serve.
//
// The interface's callbacks take no context argument, so each suite finds
// its state through the instance made active for the duration of a plug-in
// call. ActiveScope sets it and puts the previous one back.
#pragma once

template <typename T>
struct ActiveInstance {
  static inline T* current = nullptr;
};

template <typename T>
class ActiveScope {
 public:
  explicit ActiveScope(T* instance) : previous_(ActiveInstance<T>::current) {
    ActiveInstance<T>::current = instance;
  }
  ~ActiveScope() { ActiveInstance<T>::current = previous_; }
  ActiveScope(const ActiveScope&) = delete;
  ActiveScope& operator=(const ActiveScope&) = delete;

 private:
  T* previous_;
};
