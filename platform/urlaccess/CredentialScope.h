// Which requests of one download may carry credentials (~/.netrc's or a
// sign-in the user gave): only those to the origin the download was asked
// for, its scheme, host and port alike, and none at all once a redirect took
// a download asked over https to plain http, even back to the asked origin.
// Origins are "scheme://host:port" in lower case, the port always given.
#pragma once

#include <string>
#include <utility>

class CredentialScope {
 public:
  explicit CredentialScope(std::string askedOrigin) : asked_(std::move(askedOrigin)) {}

  // Called with the origin of every request of the download, in order.
  void enter(const std::string& origin);
  // Whether the request last entered may carry credentials.
  bool allows() const { return !downgraded_ && current_ == asked_ && !asked_.empty(); }
  const std::string& askedOrigin() const { return asked_; }

 private:
  std::string asked_, current_;
  bool downgraded_ = false;
};
