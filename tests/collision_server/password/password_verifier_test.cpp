// The engine class as scripts see it: engine values in, result Dictionaries with their keys in
// order out, the process-wide limit as info reports it, and a verifier dropped while it works.

#include "password/password_job_places.hpp"
#include "password/password_policy.hpp"
#include "password/password_verifier.hpp"

#include "password_fixtures.hpp"
#include "password_test_support.hpp"

#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <stand_in/engine_log.hpp>

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using godot::Dictionary;
using godot::OstrelPasswordVerifier;
using godot::PackedByteArray;
using godot::Ref;
using godot::String;
using godot::Variant;

// Exercises the password class through the same engine types a script would pass and receive.
// Small helpers turn C++ text into engine values and back, and the expect helpers check a value's
// type as well as the value itself. Jobs run in the background, so a test starts one and then
// polls take_result until it says ready. The count of running jobs is shared by the whole process,
// so a test that reads it depends on earlier tests having given their places back.
PackedByteArray bytes(std::string_view p_text) {
	PackedByteArray array;
	for (const char c : p_text) {
		array.push_back(uint8_t(c));
	}
	return array;
}

// The length is passed along because a string_view need not end in a zero byte.
String text(std::string_view p_utf8) {
	return String::utf8(p_utf8.data(), int64_t(p_utf8.size()));
}

// The converted text stays in a local while it is copied, since get_data points into it.
std::string utf8_of(const Variant &p_value) {
	const godot::CharString utf8 = String(p_value).utf8();
	return std::string(utf8.get_data(), size_t(utf8.length()));
}

// A Dictionary keeps its keys in insertion order, so comparing this list by position catches a
// moved key as well as a missing or extra one.
std::vector<std::string> keys_of(const Dictionary &p_result) {
	std::vector<std::string> keys;
	const godot::Array array = p_result.keys();
	for (int64_t i = 0; i < array.size(); ++i) {
		EXPECT_EQ(array[i].get_type(), Variant::STRING);
		keys.push_back(utf8_of(array[i]));
	}
	return keys;
}

using Keys = std::vector<std::string>;

Ref<OstrelPasswordVerifier> make_verifier() {
	Ref<OstrelPasswordVerifier> verifier;
	verifier.instantiate();
	return verifier;
}

// Each poll overwrites r_result, because a finished result is handed out just once and would be
// lost if the condition looked at it without keeping it. After a timeout r_result holds the last
// answer that was not ready.
bool wait_for_result(OstrelPasswordVerifier &p_verifier, Dictionary &r_result) {
	return password_test::wait_until([&] {
		r_result = p_verifier.take_result();
		return bool(r_result["ready"]);
	});
}

// The type is checked apart from the value because a Variant converts on its own: one holding true
// would also read as the integer 1.
void expect_int(const Variant &p_value, int64_t p_expected, const char *p_key) {
	EXPECT_EQ(p_value.get_type(), Variant::INT) << p_key;
	EXPECT_EQ(int64_t(p_value), p_expected) << p_key;
}

// As with integers, a Variant holding 1 would pass as true if the type were not checked first.
void expect_bool(const Variant &p_value, bool p_expected, const char *p_key) {
	EXPECT_EQ(p_value.get_type(), Variant::BOOL) << p_key;
	EXPECT_EQ(bool(p_value), p_expected) << p_key;
}

// The verifier prints nothing, whatever it is asked.
class password_verifier : public testing::Test {
protected:
	void SetUp() override { godot::stand_in::clear_engine_messages(); }
	// The locals of a test are destroyed before TearDown runs, so messages printed while a
	// verifier is being destroyed are counted too.
	void TearDown() override { EXPECT_EQ(godot::stand_in::engine_message_count(), 0u); }
};

const Keys INFO_KEYS{ "algorithm", "library", "policy", "memory_bytes", "operations", "max_password_bytes",
	"max_global_jobs", "active_jobs" };

TEST_F(password_verifier, info_answers_the_policy_in_order) {
	Ref<OstrelPasswordVerifier> verifier = make_verifier();
	const Dictionary info = verifier->info();
	EXPECT_EQ(keys_of(info), INFO_KEYS);
	EXPECT_EQ(info["algorithm"].get_type(), Variant::STRING);
	EXPECT_EQ(utf8_of(info["algorithm"]), "argon2id13");
	EXPECT_EQ(utf8_of(info["library"]), SODIUM_VERSION_STRING);
	expect_int(info["policy"], 1, "policy");
	// This is 64 * 1024 * 1024 bytes, or 65536 KiB, the same amount as m=65536 in the verifier
	// texts further down.
	expect_int(info["memory_bytes"], 67108864, "memory_bytes");
	expect_int(info["operations"], 2, "operations");
	expect_int(info["max_password_bytes"], 1024, "max_password_bytes");
	expect_int(info["max_global_jobs"], 2, "max_global_jobs");
	// Holds only while no other verifier in the process has a job running.
	expect_int(info["active_jobs"], 0, "active_jobs");
}

// Takes one verifier through refusal, hash, two verifies and a cancelled job. Ids count accepted
// starts only: the empty password and the start made while busy use none up, so the four jobs are
// numbered 1 to 4.
TEST_F(password_verifier, answers_in_key_order_for_every_kind_of_job) {
	Ref<OstrelPasswordVerifier> verifier = make_verifier();
	EXPECT_EQ(keys_of(verifier->take_result()), (Keys{ "ready" }));
	expect_bool(verifier->take_result()["ready"], false, "ready");

	const Dictionary refused = verifier->start_hash(PackedByteArray());
	EXPECT_EQ(keys_of(refused), (Keys{ "ok", "reason" }));
	expect_bool(refused["ok"], false, "ok");
	EXPECT_EQ(utf8_of(refused["reason"]), "invalid_password_bytes");

	const Dictionary started = verifier->start_hash(bytes(password_test::FIXTURE_PASSWORD));
	EXPECT_EQ(keys_of(started), (Keys{ "ok", "job_id" }));
	expect_bool(started["ok"], true, "ok");
	expect_int(started["job_id"], 1, "job_id");
	EXPECT_TRUE(verifier->busy());
	// This refusal is about the verifier's own unfinished job. Running into the process-wide limit
	// gives password_worker_capacity instead.
	EXPECT_EQ(utf8_of(verifier->start_hash(bytes("again"))["reason"]), "password_worker_busy");

	Dictionary hashed;
	ASSERT_TRUE(wait_for_result(*verifier.ptr(), hashed));
	EXPECT_EQ(keys_of(hashed), (Keys{ "ready", "job_id", "ok", "matched", "verifier" }));
	expect_int(hashed["job_id"], 1, "job_id");
	expect_bool(hashed["ok"], true, "ok");
	// A hash job has nothing to compare with, yet its answer carries the key, set to false.
	expect_bool(hashed["matched"], false, "matched");
	EXPECT_EQ(hashed["verifier"].get_type(), Variant::STRING);
	const std::string made = utf8_of(hashed["verifier"]);
	// The text is checked by its form here and by verifying passwords against it below, not
	// against a fixed string.
	EXPECT_TRUE(ostrel::password::verifier_matches_policy(made)) << made;
	EXPECT_FALSE(verifier->busy());
	// Collecting the result empties the verifier, so asking again gives the bare not-ready answer.
	EXPECT_EQ(keys_of(verifier->take_result()), (Keys{ "ready" }));

	struct VerifyCase {
		std::string_view password;
		int64_t job_id;
		bool matched;
	};
	const VerifyCase verifies[] = { { password_test::FIXTURE_PASSWORD, 2, true }, { "ostrel", 3, false } };
	for (const VerifyCase &c : verifies) {
		const Dictionary start = verifier->start_verify(bytes(c.password), text(made));
		expect_int(start["job_id"], c.job_id, "job_id");
		Dictionary verified;
		ASSERT_TRUE(wait_for_result(*verifier.ptr(), verified));
		EXPECT_EQ(keys_of(verified), (Keys{ "ready", "job_id", "ok", "matched" }));
		expect_int(verified["job_id"], c.job_id, "job_id");
		// A wrong password is still a successful job: ok says that the check ran, matched says
		// what it found.
		expect_bool(verified["ok"], true, "ok");
		expect_bool(verified["matched"], c.matched, "matched");
	}

	expect_int(verifier->start_hash(bytes("pw"))["job_id"], 4, "job_id");
	// Cancelling does not make the job vanish. Its result must still be collected, under the id it
	// was started with.
	verifier->cancel();
	Dictionary cancelled;
	ASSERT_TRUE(wait_for_result(*verifier.ptr(), cancelled));
	EXPECT_EQ(keys_of(cancelled), (Keys{ "ready", "job_id", "ok", "cancelled", "reason" }));
	expect_int(cancelled["job_id"], 4, "job_id");
	expect_bool(cancelled["ok"], false, "ok");
	expect_bool(cancelled["cancelled"], true, "cancelled");
	EXPECT_EQ(utf8_of(cancelled["reason"]), "password_job_cancelled");
}

TEST_F(password_verifier, refuses_verifiers_by_characters_and_form) {
	struct VerifierCase {
		const char *name;
		String verifier;
		const char *reason;
	};
	// The 31 digits added to this text in the first case bring its 97 characters to 128, one more
	// than the 127 bytes a PasswordText holds.
	const String valid = text(password_test::NATIVE_MADE_VERIFIER);
	String long_text;
	for (int i = 0; i < 128; ++i) {
		// This character takes two bytes in UTF-8, so 128 of them make 256 bytes.
		long_text += U'\u00E9';
	}
	const VerifierCase cases[] = {
		{ "128 characters", valid + String("0123456789012345678901234567890"), "unsupported_password_verifier" },
		{ "128 non-ASCII characters", long_text, "unsupported_password_verifier" },
		{ "Argon2i", text("$argon2i$v=19$m=65536,t=2,p=1$P2zmT/pf7qYRjKu9lTJ7jg$Ifmd85Lj+xYFS9x+0jiv83F11yEMw0XSm+tNMN4rz4w"), "unsupported_password_verifier" },
		// 97 bytes, with "7j" of the salt replaced by the two bytes of "\u00E9"
		{ "a non-ASCII salt character", text("$argon2id$v=19$m=65536,t=2,p=1$P2zmT/pf7qYRjKu9lTJ\xC3\xA9g$Ifmd85Lj+xYFS9x+0jiv83F11yEMw0XSm+tNMN4rz4w"), "unsupported_password_verifier" },
		{ "empty", String(), "unsupported_password_verifier" },
	};
	// One verifier serves all the cases: a refused start must leave it free, or the next case
	// would be answered with the busy reason.
	Ref<OstrelPasswordVerifier> verifier = make_verifier();
	for (const VerifierCase &c : cases) {
		const Dictionary result = verifier->start_verify(bytes("pw"), c.verifier);
		EXPECT_EQ(keys_of(result), (Keys{ "ok", "reason" })) << c.name;
		EXPECT_EQ(utf8_of(result["reason"]), c.reason) << c.name;
	}
	EXPECT_FALSE(verifier->busy());
}

// True when the verifier's job has published (and is then collected); false while it still runs.
bool collect_if_published(OstrelPasswordVerifier &p_verifier) {
	return bool(p_verifier.take_result()["ready"]);
}

TEST_F(password_verifier, a_third_verifier_waits_for_a_place) {
	for (int round = 0; round < password_test::ROUNDS_WHILE_JOBS_RUN; ++round) {
		// Made anew in each round. When a round is abandoned, their destructors wait for the
		// workers, so the next round starts with both places free.
		Ref<OstrelPasswordVerifier> verifiers[3] = { make_verifier(), make_verifier(), make_verifier() };
		expect_bool(verifiers[0]->start_hash(bytes("one"))["ok"], true, "ok");
		expect_bool(verifiers[1]->start_verify(bytes("two"), text(password_test::NATIVE_MADE_VERIFIER))["ok"], true, "ok");
		const Dictionary third = verifiers[2]->start_hash(bytes("three"));
		// The third start and these snapshots come before the look at the first two jobs. Checked
		// the other way round, a job could end between the check and a snapshot.
		Dictionary infos[3];
		for (int i = 0; i < 3; ++i) {
			infos[i] = verifiers[i]->info();
		}
		if (collect_if_published(*verifiers[0].ptr()) || collect_if_published(*verifiers[1].ptr())) {
			continue;
		}
		// Neither job had published, so both held their places throughout.
		EXPECT_EQ(utf8_of(third["reason"]), "password_worker_capacity");
		for (const Dictionary &info : infos) {
			EXPECT_EQ(keys_of(info), INFO_KEYS);
			expect_int(info["active_jobs"], 2, "active_jobs");
		}
		// close gives the place back before it returns, which is why the next count is read
		// without polling.
		verifiers[0]->close();
		verifiers[1]->close();
		expect_int(verifiers[2]->info()["active_jobs"], 0, "active_jobs");
		// Ids belong to each verifier, and the earlier capacity refusal used none, so this first
		// accepted job is number 1.
		expect_int(verifiers[2]->start_hash(bytes("three"))["job_id"], 1, "job_id");
		return;
	}
	// Reached only when no round could be judged; failing here keeps the test from passing with
	// nothing checked.
	FAIL() << "a job ended before the third start in every round";
}

TEST_F(password_verifier, a_dropped_verifier_ends_its_job) {
	Ref<OstrelPasswordVerifier> verifier = make_verifier();
	expect_bool(verifier->start_hash(bytes("pw"))["ok"], true, "ok");
	verifier.unref(); // the last reference: the destructor waits for the worker
	// Read once, with no polling: a worker that outlived its verifier would still be counted here.
	EXPECT_EQ(ostrel::password::active_password_jobs(), 0);
}

} // namespace
