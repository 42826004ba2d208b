// The acquisition worker against a scripted oscilloscope that holds an answer
// until the test lets it go: cancel, shut-down and failures in each request,
// runs and how they end, the mailbox when the window falls behind, and port
// calls that must not wait for the line. Nothing here waits on time.
#include <gtest/gtest.h>

#include <QObject>
#include <QTest>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "scope/acquisition_worker.h"
#include "scripted_port.h"

namespace kalvaro {
namespace {

using test::ScriptedPort;
using test::ScriptedScope;

constexpr ExchangeRequest Requests[] = {ExchangeRequest::WakeUp, ExchangeRequest::Waveform1,
                                        ExchangeRequest::Waveform2, ExchangeRequest::Status,
                                        ExchangeRequest::Release};

struct Held {
  ExchangeRequest request;
  std::size_t after;  // answer bytes that arrive before the line waits
  std::string line;   // what the scope receives, up to its release
};
// Answers: wake-up 3, each waveform 11 + 2048, status 4 + 13, release 3.
const Held HeldIn[] = {
    {ExchangeRequest::WakeUp, 2, "wake release"},
    {ExchangeRequest::Waveform1, 1000, "wake ch1 release"},
    {ExchangeRequest::Waveform2, 11, "wake ch1 ch2 release"},
    {ExchangeRequest::Status, 4, "wake ch1 ch2 status release"},
    {ExchangeRequest::Release, 0, "wake ch1 ch2 status release"},
};

std::string Name(ExchangeRequest r) {
  static const char* const names[] = {"settle", "wake-up", "channel 1", "channel 2", "status",
                                      "release"};
  return names[static_cast<int>(r)];
}

class WorkerTest : public ::testing::Test {
 protected:
  // A worker on `scope` whose mail is taken as soon as it is signalled.
  void Make(AcquisitionWorker::LinkFactory factory = {}) {
    worker.reset();
    results.clear();
    progress.clear();
    worker = std::make_unique<AcquisitionWorker>(factory ? factory : ScriptedPort::On(scope));
    QObject::connect(
        worker.get(), &AcquisitionWorker::MailArrived, &window,
        [this] {
          AcquisitionWorker::Mail mail = worker->TakeMail();
          results.insert(results.end(), mail.Results.begin(), mail.Results.end());
          if (mail.Progress) progress.push_back(*mail.Progress);
        },
        Qt::QueuedConnection);
  }
  void SetUp() override { Make(); }

  // The last result of `id`, once the window has it.
  const AcquisitionResult* Last(std::uint64_t id) {
    const auto found = [&]() -> const AcquisitionResult* {
      for (const AcquisitionResult& r : results) {
        if (r.id == id && r.last) return &r;
      }
      return nullptr;
    };
    (void)QTest::qWaitFor([&] { return found() != nullptr; }, 20000);
    return found();
  }

  // The data of the scope's `exchange`-th exchange, both channels.
  static void ExpectDataOf(const AcquisitionResult& r, int exchange) {
    EXPECT_TRUE(r.Complete()) << r.error;
    EXPECT_TRUE(r.Record.Samples1 == ScriptedScope::Samples(1, exchange));
    EXPECT_TRUE(r.Record.Samples2 == ScriptedScope::Samples(2, exchange));
    EXPECT_TRUE(r.Status == ScriptedScope::Status(exchange));
  }

  std::shared_ptr<ScriptedScope> scope = std::make_shared<ScriptedScope>();
  QObject window;  // the window's thread
  std::vector<AcquisitionResult> results;
  std::vector<AcquisitionProgress> progress;
  std::unique_ptr<AcquisitionWorker> worker;
  PortSettings settings;
};

TEST_F(WorkerTest, AnExchangeBringsItsChannelsAndReleasesTheScope) {
  struct Case {
    int channels;
    std::string line;
  };
  const Case cases[] = {{1, "open wake ch1 status release"},
                        {2, "wake ch2 status release"},
                        {3, "wake ch1 ch2 status release"}};
  int exchange = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    scope->ClearTrace();
    const std::uint64_t id = worker->Start(c.channels, settings, false);
    const AcquisitionResult* r = Last(id);
    ASSERT_NE(r, nullptr);
    ++exchange;
    EXPECT_TRUE(r->Complete()) << r->error;
    EXPECT_EQ(r->channels, c.channels);
    if (FetchesChannel1(c.channels)) {
      EXPECT_TRUE(r->Record.Samples1 == ScriptedScope::Samples(1, exchange));
    }
    if (FetchesChannel2(c.channels)) {
      EXPECT_TRUE(r->Record.Samples2 == ScriptedScope::Samples(2, exchange));
    }
    EXPECT_TRUE(r->Status == ScriptedScope::Status(exchange));
    EXPECT_EQ(scope->Trace(), c.line);
    EXPECT_FALSE(worker->Busy());
    EXPECT_TRUE(worker->IsOpen());
  }
  EXPECT_EQ(results.size(), 3u) << "one result for each exchange";
}

// The cancel comes while the line waits in the request; the port calls made
// meanwhile are refused at once (a call that waited for the exchange would
// never return here: the line waits for the test).
TEST_F(WorkerTest, CancelInEachRequestReleasesTheScopeAndTheNextExchangeWorks) {
  for (const Held& h : HeldIn) {
    SCOPED_TRACE(Name(h.request));
    scope = std::make_shared<ScriptedScope>();
    Make();
    scope->Hold(h.request, 1, h.after);
    const std::uint64_t id = worker->Start(3, settings, false);
    ASSERT_TRUE(scope->WaitHeld());
#ifdef NDEBUG
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { worker->ClosePort(); }, [&] { worker->ApplySettings(settings); },
             [&] { worker->OpenPort(settings); }, [&] { worker->PurgeBuffers(); }}) {
      try {
        call();
        ADD_FAILURE() << "a port call during the exchange must be refused";
      } catch (const EComPort& e) {
        EXPECT_EQ(e.what(), PortBusyText);
      }
    }
    EXPECT_TRUE(worker->IsOpen()) << "answered without waiting";
#endif
    worker->Cancel(id);
    const AcquisitionResult* r = Last(id);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->cancelled);
    EXPECT_FALSE(r->Complete());
    EXPECT_EQ(scope->Trace(), "open " + h.line);
    EXPECT_FALSE(worker->Busy());

    scope->ClearTrace();
    worker->ClosePort();  // free again
    const std::uint64_t next = worker->Start(3, settings, false);
    r = Last(next);
    ASSERT_NE(r, nullptr);
    ExpectDataOf(*r, 2);
    EXPECT_EQ(scope->Trace(), "close open wake ch1 ch2 status release");
  }
}

#ifndef NDEBUG
TEST_F(WorkerTest, PortCallDuringAnExchangeIsAProgrammingError) {
  ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
  EXPECT_DEATH(
      {
        scope->Hold(ExchangeRequest::Waveform1);
        worker->Start(3, settings, false);
        scope->WaitHeld();
        worker->ClosePort();
      },
      "port call during an exchange");
}
#endif

TEST_F(WorkerTest, ShutdownInEachRequestEndsTheExchangeAndLetsGoOfThePort) {
  for (const Held& h : HeldIn) {
    SCOPED_TRACE(Name(h.request));
    scope = std::make_shared<ScriptedScope>();
    Make();
    scope->Hold(h.request, 1, h.after);
    const std::uint64_t id = worker->Start(3, settings, true);
    ASSERT_TRUE(scope->WaitHeld());
    worker->Shutdown();
    EXPECT_EQ(scope->Trace(), "open " + h.line + " drain");
    EXPECT_EQ(scope->Destroyed(), 1) << "the port is closed on the worker's thread";
    const AcquisitionResult* r = Last(id);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->cancelled);
    EXPECT_FALSE(worker->Busy());

    // Afterwards a start fails at once, and the port calls do nothing.
    const std::uint64_t late = worker->Start(1, settings, false);
    EXPECT_FALSE(worker->Busy());
    r = Last(late);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->error, WorkerEndedText);
    EXPECT_FALSE(r->Complete());
    worker->OpenPort(settings);
    EXPECT_FALSE(worker->IsOpen());
    worker->Shutdown();
  }
}

// However a run ends, its results come in order, each complete one with the
// data of its own exchange, and the one that ends it is `last`.
TEST_F(WorkerTest, RunGoesOnUntilCancelledOrAnExchangeFails) {
  struct Case {
    const char* name;
    void (*script)(ScriptedScope&);
    bool cancelled;
    HamegResult result;  // of the last exchange, unless cancelled
    std::string error;
  };
  const Case cases[] = {
      {"stopped in the third", [](ScriptedScope& s) { s.Hold(ExchangeRequest::Waveform2, 3, 7); },
       true, HamegResult::Ok, ""},
      {"analogue in the third", [](ScriptedScope& s) { s.AnalogueAt(3); }, false, HamegResult::Ok,
       ""},
      {"status short in the third", [](ScriptedScope& s) { s.Cut(ExchangeRequest::Status, 3, 9); },
       false, HamegResult::Incomplete, ""},
      {"port gone in the third",
       [](ScriptedScope& s) {
         s.FailAt(ExchangeRequest::Waveform1, 3, std::make_exception_ptr(EComPort("gone", 5)));
       },
       false, HamegResult::Ok, "gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scope = std::make_shared<ScriptedScope>();
    Make();
    c.script(*scope);
    const std::uint64_t id = worker->Start(3, settings, true);
    if (c.cancelled) {
      ASSERT_TRUE(scope->WaitHeld());
      worker->Cancel(id);
    }
    const AcquisitionResult* last = Last(id);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->cancelled, c.cancelled);
    EXPECT_EQ(last->error, c.error);
    if (!c.cancelled) {
      EXPECT_EQ(last->result, c.result);
    }
    if (last->Complete()) {
      EXPECT_FALSE(IsDigitalMode(last->Status)) << "a complete result ends a run in analogue mode";
    }
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(&results.back(), last);
    int exchange = 0;
    for (std::size_t i = 0; i + 1 < results.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_FALSE(results[i].last);
      const int n = ScriptedScope::ExchangeOf(results[i].Status);
      EXPECT_GT(n, exchange) << "in order";
      exchange = n;
      ExpectDataOf(results[i], n);
    }
    EXPECT_EQ(exchange, 2) << "the newest complete one always comes";
    EXPECT_FALSE(worker->Busy());
  }
}

// The window takes nothing while a run goes on: it then gets the newest
// complete result and the one that ended the run, never a backlog.
TEST_F(WorkerTest, AWindowThatFallsBehindGetsTheNewestResultAndTheLast) {
  struct Case {
    const char* name;
    void (*script)(ScriptedScope&);
    std::string error;
  };
  const Case cases[] = {
      {"analogue", [](ScriptedScope& s) { s.AnalogueAt(6); }, ""},
      {"failure",
       [](ScriptedScope& s) {
         s.FailAt(ExchangeRequest::Waveform1, 6, std::make_exception_ptr(EComPort("gone", 5)));
       },
       "gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scope = std::make_shared<ScriptedScope>();
    worker = std::make_unique<AcquisitionWorker>(ScriptedPort::On(scope));  // nobody takes mail
    c.script(*scope);
    const std::uint64_t id = worker->Start(3, settings, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !worker->Busy(); }, 20000));
    const AcquisitionWorker::Mail mail = worker->TakeMail();
    ASSERT_EQ(mail.Results.size(), 2u);
    EXPECT_EQ(mail.Results[0].id, id);
    EXPECT_FALSE(mail.Results[0].last);
    ExpectDataOf(mail.Results[0], 5);
    EXPECT_TRUE(mail.Results[1].last);
    EXPECT_EQ(mail.Results[1].error, c.error);
    EXPECT_EQ(mail.Results[1].Complete(), c.error.empty());
    EXPECT_FALSE(mail.Progress) << "progress older than a result is dropped";
    EXPECT_TRUE(worker->TakeMail().Results.empty());
  }
}

// Any failure on the worker's thread is a failed result with its message:
// the port is closed, the worker free, and the next exchange opens it again.
TEST_F(WorkerTest, EveryFailureBecomesAResultAndTheNextExchangeWorks) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    std::string message;
    bool failure = false;  // the port's failure comes along for the window's texts
  };
  const Case cases[] = {
      {"port", std::make_exception_ptr(EComPort("ReadFile function failed (win error code: 5)", 5)),
       "ReadFile function failed (win error code: 5)"},
      {"port's failure",
       std::make_exception_ptr(EComPort(SerialFailure{SerialOperation::Read, "/dev/x", 5, {}})),
       "ReadFile function failed (win error code: 5): /dev/x: Input/output error", true},
      {"runtime", std::make_exception_ptr(std::runtime_error("out of range")), "out of range"},
      {"memory", std::make_exception_ptr(std::bad_alloc()), std::bad_alloc().what()},
      {"anything", std::make_exception_ptr(42), "unknown error"},
  };
  for (const Case& c : cases) {
    for (const ExchangeRequest request : Requests) {
      SCOPED_TRACE(std::string(c.name) + " in " + Name(request));
      scope = std::make_shared<ScriptedScope>();
      Make();
      scope->FailAt(request, 1, c.error);
      const std::uint64_t id = worker->Start(3, settings, true);
      const AcquisitionResult* r = Last(id);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->error, c.message);
      ASSERT_EQ(r->failure.has_value(), c.failure);
      if (c.failure) {
        EXPECT_EQ(r->failure->Device, "/dev/x");
      }
      EXPECT_FALSE(r->cancelled);
      EXPECT_FALSE(worker->Busy());
      EXPECT_FALSE(worker->IsOpen());
      EXPECT_TRUE(scope->Trace().ends_with(" close")) << scope->Trace();

      const std::uint64_t next = worker->Start(3, settings, false);
      r = Last(next);
      ASSERT_NE(r, nullptr);
      ExpectDataOf(*r, 2);
    }
  }
}

TEST_F(WorkerTest, APortThatCannotBeMadeFailsEachCallWithItsMessage) {
  Make([]() -> std::unique_ptr<WatchedPort> { throw std::runtime_error("no serial ports"); });
  EXPECT_THROW(
      {
        try {
          worker->OpenPort(settings);
        } catch (const EComPort& e) {
          EXPECT_STREQ(e.what(), "no serial ports");
          throw;
        }
      },
      EComPort);
  const std::uint64_t id = worker->Start(1, settings, false);
  const AcquisitionResult* r = Last(id);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->error, "no serial ports");
  EXPECT_FALSE(worker->Busy());
}

// Progress shows where the line waits: the request, the bytes so far, and a
// silence that grows; the next held request takes over.
TEST_F(WorkerTest, ProgressFollowsTheRequestsWhileTheLineWaits) {
  scope->Hold(ExchangeRequest::Waveform1, 1, 1000);
  scope->Hold(ExchangeRequest::Waveform2, 1, 500);
  const std::uint64_t id = worker->Start(3, settings, false);
  struct Expected {
    ExchangeRequest request;
    int number;
    std::size_t received;
  };
  for (const Expected& e :
       {Expected{ExchangeRequest::Waveform1, 2, 1000}, Expected{ExchangeRequest::Waveform2, 3, 500}}) {
    SCOPED_TRACE(Name(e.request));
    ASSERT_TRUE(scope->WaitHeld());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return !progress.empty() && progress.back().request == e.request &&
                 progress.back().silentMs >= 200;
        },
        20000));
    const AcquisitionProgress& p = progress.back();
    EXPECT_EQ(p.id, id);
    EXPECT_EQ(p.number, e.number);
    EXPECT_EQ(p.count, 5);
    EXPECT_EQ(p.received, e.received);
    EXPECT_EQ(p.expected, WaveformHeaderSize + SampleCount);
    scope->Release();
  }
  const AcquisitionResult* r = Last(id);
  ASSERT_NE(r, nullptr);
  ExpectDataOf(*r, 1);
}

}  // namespace
}  // namespace kalvaro
