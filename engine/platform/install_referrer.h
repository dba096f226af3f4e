#pragma once
// The store's install-referrer query. The local one answers with preset details on
// the next Update().

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct InstallReferrerDetails {
  std::string referrer;
  bool instantApp = false;
  int64_t installBeginUnixSeconds = 0;
  int64_t referrerClickUnixSeconds = 0;
  std::string error;         // empty when the query succeeded
  bool isException = false;  // the failure came from an exception in the store client
};

class IInstallReferrer {
 public:
  virtual ~IInstallReferrer() = default;
  // The callback runs once with the result, from a later Update().
  virtual void Query(std::function<void(const InstallReferrerDetails&)> onResult) = 0;
  virtual void Update() {}
};

class LocalInstallReferrer final : public IInstallReferrer {
 public:
  explicit LocalInstallReferrer(InstallReferrerDetails answer = Organic()) : answer_(std::move(answer)) {}
  static InstallReferrerDetails Organic() { return {"utm_source=desktop&utm_medium=organic", false, 0, 0, {}, false}; }

  void Query(std::function<void(const InstallReferrerDetails&)> onResult) override;
  void Update() override;
  void SetAnswer(InstallReferrerDetails answer) { answer_ = std::move(answer); }
  int queryCount() const { return queries_; }

 private:
  InstallReferrerDetails answer_;
  std::vector<std::function<void(const InstallReferrerDetails&)>> pending_;
  int queries_ = 0;
};

}  // namespace engine
