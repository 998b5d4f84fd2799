// Password jobs on plain data: refusals and their order, job numbers, the process-wide limit, and
// what cancel, close and dropping a runner do to a job that runs or has finished.

#include "password/password_calls.hpp"
#include "password/password_job_places.hpp"
#include "password/password_job_runner.hpp"
#include "password/password_policy.hpp"

#include "password_fixtures.hpp"
#include "password_test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Lets threads start together. (std::latch is not used: mingw-w64's libstdc++ 12 waits on it
// through its atomic-wait pool, which under Wine was seen to miss a wake-up and hang a test.)
class StartLine {
public:
	explicit StartLine(int p_threads) :
			waiting(p_threads) {}

	void arrive_and_wait() {
		waiting.fetch_sub(1);
		while (waiting.load() > 0) {
			std::this_thread::yield();
		}
	}

private:
	std::atomic<int> waiting;
};

using namespace ostrel::password;

using password_test::collect_if_published;
using password_test::outcome_of;
using password_test::start_hash;
using password_test::start_verify;
using password_test::wait_for_result;

enum class Occupancy {
	NONE, // nothing runs
	THIS_OBJECT, // the runner under test holds a job
	PROCESS, // the process's two job places are taken, as by two jobs of other objects
};

struct StartCase {
	const char *name;
	Occupancy occupancy;
	std::string password;
	std::string verifier;
	int64_t verifier_characters; // -1: the verifier's byte count
	PasswordJobMode mode;
	const char *expected;
};

// Sets up each occupancy once and keeps it while consecutive cases share it.
class Occupier {
public:
	explicit Occupier(PasswordJobRunner &p_tested) :
			tested(p_tested) {}
	~Occupier() { clear(); }

	void become(Occupancy p_occupancy) {
		if (p_occupancy == current) {
			return;
		}
		clear();
		current = p_occupancy;
		if (p_occupancy == Occupancy::THIS_OBJECT) {
			ASSERT_EQ(outcome_of(start_hash(tested, "occupying")), "started");
		} else if (p_occupancy == Occupancy::PROCESS) {
			// Held here rather than by running jobs, which could end and give a place back
			// before every case of the occupancy has run.
			for (; held_places < PASSWORD_MAX_GLOBAL_JOBS; ++held_places) {
				ASSERT_TRUE(reserve_password_job_place());
			}
		}
	}

	void clear() {
		tested.close();
		for (; held_places > 0; --held_places) {
			release_password_job_place();
		}
		current = Occupancy::NONE;
	}

private:
	PasswordJobRunner &tested;
	int32_t held_places = 0;
	Occupancy current = Occupancy::NONE;
};

TEST(password_job_runner, refuses_starts_in_order) {
	const std::string valid(password_test::NATIVE_MADE_VERIFIER);
	const PasswordJobMode HASH = PasswordJobMode::HASH;
	const PasswordJobMode VERIFY = PasswordJobMode::VERIFY;
	// Grouped by occupancy, so that each is set up once.
	const StartCase cases[] = {
		{ "empty password", Occupancy::NONE, "", "", -1, HASH, "invalid_password_bytes" },
		{ "1025 bytes", Occupancy::NONE, std::string(1025, 'p'), "", -1, HASH, "invalid_password_bytes" },
		{ "password bytes before the verifier", Occupancy::NONE, "", "junk", -1, VERIFY, "invalid_password_bytes" },
		{ "verifier of 128 characters", Occupancy::NONE, "pw", valid + std::string(31, 'A'), -1, VERIFY, "unsupported_password_verifier" },
		{ "128 characters counted, not bytes", Occupancy::NONE, "pw", valid, 128, VERIFY, "unsupported_password_verifier" },
		{ "verifier of 96 bytes", Occupancy::NONE, "pw", valid.substr(0, 96), -1, VERIFY, "unsupported_password_verifier" },
		{ "empty verifier", Occupancy::NONE, "pw", "", -1, VERIFY, "unsupported_password_verifier" },
		{ "1024 bytes", Occupancy::NONE, std::string(1024, 'p'), "", -1, HASH, "started" },
		{ "1 byte against a valid verifier", Occupancy::NONE, "p", valid, -1, VERIFY, "started" },
		{ "busy before the password bytes", Occupancy::THIS_OBJECT, "", "junk", -1, VERIFY, "password_worker_busy" },
		{ "busy", Occupancy::THIS_OBJECT, "pw", "", -1, HASH, "password_worker_busy" },
		{ "password bytes before capacity", Occupancy::PROCESS, "", "", -1, HASH, "invalid_password_bytes" },
		{ "verifier before capacity", Occupancy::PROCESS, "pw", "junk", -1, VERIFY, "unsupported_password_verifier" },
		{ "capacity", Occupancy::PROCESS, "pw", "", -1, HASH, "password_worker_capacity" },
		{ "capacity for a valid verify", Occupancy::PROCESS, "pw", valid, -1, VERIFY, "password_worker_capacity" },
	};
	PasswordJobRunner tested;
	Occupier occupier(tested);
	for (const StartCase &c : cases) {
		occupier.become(c.occupancy);
		const int64_t characters = c.verifier_characters < 0 ? int64_t(c.verifier.size()) : c.verifier_characters;
		const PasswordJobStart start = tested.start_job(password_test::bytes_of(c.password), characters, c.verifier, c.mode);
		EXPECT_EQ(outcome_of(start), c.expected) << c.name;
		if (start.reason == nullptr) {
			tested.close();
		} else if (c.occupancy != Occupancy::THIS_OBJECT) {
			EXPECT_FALSE(tested.busy()) << c.name;
			EXPECT_EQ(active_password_jobs(), c.occupancy == Occupancy::PROCESS ? 2 : 0) << c.name; // no place taken
		}
	}
	// Three starts got a number: the two started cases and the occupying job. No refusal spent one.
	occupier.become(Occupancy::NONE);
	const PasswordJobStart next = start_hash(tested, "pw");
	ASSERT_EQ(outcome_of(next), "started");
	EXPECT_EQ(next.job_id, 4);
}

TEST(password_job_runner, numbers_started_jobs_and_hashes_what_it_verifies) {
	PasswordJobRunner runner;
	PasswordJobResult before_any;
	runner.take_result(before_any);
	EXPECT_FALSE(before_any.ready);

	EXPECT_EQ(outcome_of(start_hash(runner, "")), "invalid_password_bytes");
	const PasswordJobStart hash = start_hash(runner, "correct horse");
	ASSERT_EQ(outcome_of(hash), "started");
	EXPECT_EQ(hash.job_id, 1);
	EXPECT_EQ(outcome_of(start_hash(runner, "correct horse")), "password_worker_busy");
	PasswordJobResult hashed;
	ASSERT_TRUE(wait_for_result(runner, hashed));
	EXPECT_EQ(hashed.job_id, 1);
	EXPECT_TRUE(hashed.ok);
	EXPECT_FALSE(hashed.matched);
	EXPECT_EQ(hashed.reason, nullptr);
	EXPECT_TRUE(verifier_matches_policy(hashed.verifier.view())) << hashed.verifier.c_str();
	PasswordJobResult after_collection;
	runner.take_result(after_collection);
	EXPECT_FALSE(after_collection.ready);

	struct VerifyCase {
		const char *password;
		int64_t job_id;
		bool matched;
	};
	const VerifyCase verifies[] = { { "correct horse", 2, true }, { "correct horse ", 3, false } };
	for (const VerifyCase &c : verifies) {
		const PasswordJobStart start = start_verify(runner, c.password, hashed.verifier.view());
		ASSERT_EQ(outcome_of(start), "started");
		EXPECT_EQ(start.job_id, c.job_id);
		PasswordJobResult verified;
		ASSERT_TRUE(wait_for_result(runner, verified));
		EXPECT_EQ(verified.job_id, c.job_id);
		EXPECT_TRUE(verified.ok) << c.password;
		EXPECT_EQ(verified.matched, c.matched) << c.password;
		EXPECT_TRUE(verified.verifier.is_empty());
	}
}

TEST(password_job_runner, runs_at_most_two_jobs_in_the_process) {
	for (int round = 0; round < password_test::ROUNDS_WHILE_JOBS_RUN; ++round) {
		PasswordJobRunner first;
		PasswordJobRunner second;
		PasswordJobRunner third;
		ASSERT_EQ(outcome_of(start_hash(first, "one")), "started");
		ASSERT_EQ(outcome_of(start_hash(second, "two")), "started");
		const std::string third_outcome = outcome_of(start_hash(third, "three"));
		const int32_t active = active_password_jobs();
		const bool third_busy = third.busy();
		if (collect_if_published(first) || collect_if_published(second)) {
			continue;
		}
		// Neither job had published, so both held their places throughout.
		EXPECT_EQ(third_outcome, "password_worker_capacity");
		EXPECT_EQ(active, 2);
		EXPECT_FALSE(third_busy);

		first.close(); // the second job may have ended meanwhile too
		EXPECT_LE(active_password_jobs(), 1);
		const PasswordJobStart third_start = start_hash(third, "three");
		EXPECT_EQ(outcome_of(third_start), "started");
		EXPECT_EQ(third_start.job_id, 1); // the refused start used no number
		second.close();
		third.close();
		EXPECT_EQ(active_password_jobs(), 0);
		return;
	}
	FAIL() << "a job ended before the third start in every round";
}

TEST(password_job_runner, takes_places_atomically_when_starts_race) {
	constexpr int RUNNERS = 8;
	for (int round = 0; round < password_test::ROUNDS_WHILE_JOBS_RUN; ++round) {
		std::vector<std::unique_ptr<PasswordJobRunner>> runners;
		for (int i = 0; i < RUNNERS; ++i) {
			runners.push_back(std::make_unique<PasswordJobRunner>());
		}
		std::vector<std::string> outcomes(RUNNERS);
		StartLine go(RUNNERS);
		std::vector<std::thread> threads;
		for (int i = 0; i < RUNNERS; ++i) {
			threads.emplace_back([&, i] {
				go.arrive_and_wait();
				outcomes[i] = outcome_of(start_hash(*runners[i], "race"));
			});
		}
		for (std::thread &thread : threads) {
			thread.join();
		}
		bool any_published = false;
		for (const std::unique_ptr<PasswordJobRunner> &runner : runners) {
			any_published = collect_if_published(*runner) || any_published;
		}
		if (any_published) {
			continue;
		}
		// No place was given back during the race, so exactly two starts won one.
		int started = 0;
		for (const std::string &outcome : outcomes) {
			if (outcome == "started") {
				++started;
			} else {
				EXPECT_EQ(outcome, "password_worker_capacity");
			}
		}
		EXPECT_EQ(started, 2);
		runners.clear();
		EXPECT_EQ(active_password_jobs(), 0);
		return;
	}
	FAIL() << "a job ended during the race in every round";
}

TEST(password_job_runner, stays_busy_until_collected) {
	PasswordJobRunner runner;
	ASSERT_EQ(outcome_of(start_hash(runner, "pw")), "started");
	EXPECT_EQ(outcome_of(start_hash(runner, "pw")), "password_worker_busy");
	ASSERT_TRUE(password_test::wait_for_idle_workers()); // the worker has published and ended
	EXPECT_TRUE(runner.busy());
	EXPECT_EQ(outcome_of(start_verify(runner, "pw", password_test::NATIVE_MADE_VERIFIER)), "password_worker_busy");
	PasswordJobResult result;
	runner.take_result(result);
	ASSERT_TRUE(result.ready);
	EXPECT_TRUE(result.ok);
	EXPECT_FALSE(runner.busy());
	const PasswordJobStart next = start_verify(runner, "pw", password_test::NATIVE_MADE_VERIFIER);
	EXPECT_EQ(outcome_of(next), "started");
	EXPECT_EQ(next.job_id, 2);
}

TEST(password_job_runner, reports_a_cancelled_job_whenever_it_finished) {
	for (const bool finished_first : { false, true }) {
		PasswordJobRunner runner;
		ASSERT_EQ(outcome_of(start_hash(runner, "pw")), "started");
		if (finished_first) {
			ASSERT_TRUE(password_test::wait_for_idle_workers());
		}
		runner.cancel();
		runner.cancel();
		PasswordJobResult result;
		ASSERT_TRUE(wait_for_result(runner, result));
		EXPECT_EQ(result.job_id, 1);
		EXPECT_FALSE(result.ok);
		EXPECT_TRUE(result.cancelled);
		EXPECT_STREQ(result.reason, "password_job_cancelled");
		EXPECT_FALSE(result.matched);
		EXPECT_TRUE(result.verifier.is_empty()) << "finished first: " << finished_first;
		EXPECT_FALSE(runner.busy());
	}
}

TEST(password_job_runner, close_waits_for_the_job_and_leaves_the_runner_usable) {
	for (const bool finished_first : { false, true }) {
		PasswordJobRunner runner;
		ASSERT_EQ(outcome_of(start_hash(runner, "pw")), "started");
		if (finished_first) {
			ASSERT_TRUE(password_test::wait_for_idle_workers());
		}
		runner.close();
		EXPECT_EQ(active_password_jobs(), 0); // the worker had ended when close returned
		EXPECT_FALSE(runner.busy());
		PasswordJobResult dropped;
		runner.take_result(dropped);
		EXPECT_FALSE(dropped.ready) << "finished first: " << finished_first;
		runner.close();

		const PasswordJobStart next = start_hash(runner, "pw");
		ASSERT_EQ(outcome_of(next), "started");
		EXPECT_EQ(next.job_id, 2);
		PasswordJobResult result;
		ASSERT_TRUE(wait_for_result(runner, result));
		EXPECT_EQ(result.job_id, 2);
		EXPECT_TRUE(result.ok);
		EXPECT_FALSE(result.cancelled) << "finished first: " << finished_first;
		EXPECT_FALSE(result.verifier.is_empty());
	}
}

TEST(password_job_runner, a_dropped_runner_ends_its_job) {
	for (const bool finished_first : { false, true }) {
		auto runner = std::make_unique<PasswordJobRunner>();
		ASSERT_EQ(outcome_of(start_hash(*runner, "pw")), "started");
		if (finished_first) {
			ASSERT_TRUE(password_test::wait_for_idle_workers());
		}
		runner.reset();
		EXPECT_EQ(active_password_jobs(), 0) << "finished first: " << finished_first;
	}
}

// One script thread per object is the rule, but a second thread must not crash the process: the
// worker is joined by exactly one caller, whichever of take_result and close takes it first. A
// hash that answers at once makes each race short, so it can be run many times.
TEST(password_job_runner, take_result_and_close_on_two_threads_join_the_worker_once) {
	struct InstantHash {
		InstantHash() {
			password_calls().hash_password = [](char *r_text, const char *, unsigned long long) {
				r_text[0] = '$';
				return 0;
			};
		}
		~InstantHash() { password_calls() = saved; }
		const PasswordCalls saved = password_calls();
	} instant_hash;
	for (int round = 0; round < 300; round++) {
		PasswordJobRunner runner;
		ASSERT_EQ(outcome_of(start_hash(runner, "pw")), "started");
		StartLine both_ready(2);
		int collected = 0;
		std::thread collector([&] {
			both_ready.arrive_and_wait();
			for (int attempt = 0; attempt < 1000000 && runner.busy(); attempt++) {
				PasswordJobResult result;
				runner.take_result(result);
				collected += result.ready ? 1 : 0;
				// Without a pause this loop can hold the mutex so often that close, and the worker's
				// publishing, wait a long time for it (Windows mutexes are not fair).
				std::this_thread::yield();
			}
		});
		both_ready.arrive_and_wait();
		runner.close();
		collector.join();
		ASSERT_LE(collected, 1) << "round " << round;
		ASSERT_FALSE(runner.busy()) << "round " << round;
		ASSERT_EQ(active_password_jobs(), 0) << "round " << round;
	}
}

// One outside call made to fail while it lives; the library's own calls come back after it.
class FailingPasswordCall {
public:
	enum class Call { SODIUM_INIT, GUARDED_MEMORY, WORKER_THREAD, HASH };

	explicit FailingPasswordCall(Call p_call) :
			saved(password_calls()) {
		switch (p_call) {
			case Call::SODIUM_INIT:
				password_calls().sodium_ready = [] { return false; };
				break;
			case Call::GUARDED_MEMORY:
				password_calls().guarded_allocate = [](size_t) -> void * { return nullptr; };
				break;
			case Call::WORKER_THREAD:
				password_calls().start_worker = [](PasswordWorkerThread &, PasswordJob *) { return false; };
				break;
			case Call::HASH:
				password_calls().hash_password = [](char *, const char *, unsigned long long) { return -1; };
				break;
		}
	}
	~FailingPasswordCall() { password_calls() = saved; }

private:
	PasswordCalls saved;
};

TEST(password_job_runner, failed_outside_calls_give_the_job_place_back) {
	using Call = FailingPasswordCall::Call;
	const struct {
		const char *name;
		Call call;
		const char *reason;
		int64_t next_job_id; // after two refused starts: a refusal after numbering spends a number
	} cases[] = {
		{ "libsodium cannot start", Call::SODIUM_INIT, "password_library_unavailable", 1 },
		{ "no guarded memory", Call::GUARDED_MEMORY, "password_memory_unavailable", 1 },
		{ "no worker thread", Call::WORKER_THREAD, "password_worker_unavailable", 3 },
	};
	for (const auto &c : cases) {
		PasswordJobRunner runner;
		{
			FailingPasswordCall failing(c.call);
			for (const PasswordJobMode mode : { PasswordJobMode::HASH, PasswordJobMode::VERIFY }) {
				const PasswordJobStart refused = mode == PasswordJobMode::HASH
						? start_hash(runner, "pw")
						: start_verify(runner, "pw", password_test::NATIVE_MADE_VERIFIER);
				EXPECT_EQ(outcome_of(refused), c.reason) << c.name;
				EXPECT_EQ(active_password_jobs(), 0) << c.name;
				EXPECT_FALSE(runner.busy()) << c.name;
			}
		}
		const PasswordJobStart next = start_hash(runner, "pw");
		ASSERT_EQ(outcome_of(next), "started") << c.name;
		EXPECT_EQ(next.job_id, c.next_job_id) << c.name;
		runner.close();
	}
}

TEST(password_job_runner, a_failed_hash_is_collected_as_failed) {
	PasswordJobRunner runner;
	PasswordJobResult result;
	{
		FailingPasswordCall failing(FailingPasswordCall::Call::HASH);
		const PasswordJobStart started = start_hash(runner, "pw");
		ASSERT_EQ(outcome_of(started), "started");
		EXPECT_EQ(started.job_id, 1);
		ASSERT_TRUE(wait_for_result(runner, result));
	}
	EXPECT_EQ(result.job_id, 1);
	EXPECT_FALSE(result.ok);
	EXPECT_FALSE(result.cancelled);
	EXPECT_STREQ(result.reason, "password_hash_failed");
	EXPECT_TRUE(result.verifier.is_empty());
	EXPECT_EQ(active_password_jobs(), 0);
	EXPECT_FALSE(runner.busy());
}

} // namespace
