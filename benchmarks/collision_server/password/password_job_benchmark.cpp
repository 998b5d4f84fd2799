// What a job costs beyond its Argon2id run (a thread, guarded memory, the publication), and
// whether two jobs of different verifier objects really run side by side.

#include "password/password_job_runner.hpp"
#include "password/password_policy.hpp"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>
#include <thread>

namespace {

using namespace ostrel::password;

constexpr std::string_view PASSWORD = "correct horse battery staple";

std::span<const uint8_t> password_bytes() {
	return { reinterpret_cast<const uint8_t *>(PASSWORD.data()), PASSWORD.size() };
}

// False (and the run marked as failed) when the job is refused: there is nothing to collect then.
bool start_hash(benchmark::State &p_state, PasswordJobRunner &p_runner) {
	if (p_runner.start_job(password_bytes(), 0, {}, PasswordJobMode::HASH).reason != nullptr) {
		p_state.SkipWithError("the job was refused");
		return false;
	}
	return true;
}

void collect(PasswordJobRunner &p_runner) {
	for (;;) {
		PasswordJobResult result;
		p_runner.take_result(result);
		if (result.ready) {
			benchmark::DoNotOptimize(result.ok);
			return;
		}
		std::this_thread::sleep_for(std::chrono::microseconds(200));
	}
}

void bare_hash() {
	char output[crypto_pwhash_STRBYTES];
	const int status = crypto_pwhash_str_alg(output, PASSWORD.data(), PASSWORD.size(), PASSWORD_OPERATIONS,
			PASSWORD_MEMORY_BYTES, crypto_pwhash_ALG_ARGON2ID13);
	benchmark::DoNotOptimize(status);
	benchmark::DoNotOptimize(output);
}

void bare_crypto_pwhash_str_alg(benchmark::State &p_state) {
	if (sodium_init() < 0) {
		p_state.SkipWithError("sodium_init failed");
		return;
	}
	for (auto _ : p_state) {
		bare_hash();
	}
}
BENCHMARK(bare_crypto_pwhash_str_alg)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the machine allows for two Argon2id runs side by side (they share its memory bandwidth).
void two_concurrent_bare_calls(benchmark::State &p_state) {
	if (sodium_init() < 0) {
		p_state.SkipWithError("sodium_init failed");
		return;
	}
	for (auto _ : p_state) {
		std::thread other(bare_hash);
		bare_hash();
		other.join();
	}
}
BENCHMARK(two_concurrent_bare_calls)->Unit(benchmark::kMillisecond)->UseRealTime();

void one_hash_job(benchmark::State &p_state) {
	PasswordJobRunner runner;
	for (auto _ : p_state) {
		if (!start_hash(p_state, runner)) {
			break;
		}
		collect(runner);
	}
}
BENCHMARK(one_hash_job)->Unit(benchmark::kMillisecond)->UseRealTime();

void two_concurrent_hash_jobs(benchmark::State &p_state) {
	PasswordJobRunner first;
	PasswordJobRunner second;
	for (auto _ : p_state) {
		if (!start_hash(p_state, first)) {
			break;
		}
		const bool second_started = start_hash(p_state, second);
		collect(first);
		if (!second_started) {
			break;
		}
		collect(second);
	}
}
BENCHMARK(two_concurrent_hash_jobs)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
