/*
 * Pins down how change notification behaves: nested batches release at most one notification, when
 * the outermost ends; listeners run through a wrapper the caller can supply; and a subscription
 * may be cancelled after its notifier is gone. The listeners capture local variables by reference,
 * so those are declared before the subscriptions and outlive them.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "controller/ChangeNotifier.h"

namespace mosaro {
namespace {

TEST(ChangeNotifier, NestedBatchesNotifyOnceAtTheOutermostEndAndOnlyWhenAsked) {
  ChangeNotifier notifier;
  int heard = 0;
  const Subscription subscription = notifier.listen([&] { ++heard; });
  {
    ChangeNotifier::Batch outer(notifier);
    notifier.notify();
    {
      ChangeNotifier::Batch inner(notifier);
      notifier.notify();
      // Three calls to notify() inside two nested batches still add up to a single one, when outer
      // is destroyed.
      notifier.notify();
    }
    EXPECT_EQ(heard, 0) << "an inner batch must not notify";
  }
  EXPECT_EQ(heard, 1);
  { ChangeNotifier::Batch quiet(notifier); }
  EXPECT_EQ(heard, 1) << "a batch without a change must stay quiet";
  notifier.notify();
  EXPECT_EQ(heard, 2);
}

TEST(ChangeNotifier, AListenerCancelledByAnEarlierOneIsSkippedAndAFailingOneStopsNoOther) {
  std::vector<std::string> errors;
  ChangeNotifier notifier([&](const ChangeNotifier::Listener& listener) {
    try {
      listener();
    } catch (const std::exception& error) {
      errors.push_back(error.what());
    }
  });
  int second = 0;
  int third = 0;
  Subscription secondSubscription;
  const Subscription first = notifier.listen([&] { secondSubscription.cancel(); });
  // The listener registered first cancels this one during the same round, before its turn comes,
  // so second stays 0.
  secondSubscription = notifier.listen([&] { ++second; });
  const Subscription failing = notifier.listen([] { throw std::runtime_error("view broke"); });
  const Subscription last = notifier.listen([&] { ++third; });
  notifier.notify();
  EXPECT_EQ(second, 0);
  EXPECT_EQ(third, 1);
  EXPECT_EQ(errors, std::vector<std::string>{"view broke"});
}

TEST(ChangeNotifier, ASubscriptionOutlivingItsNotifierCancelsHarmlessly) {
  Subscription kept;
  {
    ChangeNotifier notifier;
    kept = notifier.listen([] {});
  }
  kept.cancel();
  ValueNotifier<int> value(1);
  int heard = 0;
  const Subscription subscription = value.listen([&] { ++heard; });
  // The value already is 1, so this call is silent; only set(2) raises heard.
  value.set(1);
  value.set(2);
  EXPECT_EQ(heard, 1) << "only a change of the value is heard";
}

}  // namespace
}  // namespace mosaro
