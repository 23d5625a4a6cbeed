/*
 * Runs the search, the identity check and the binding against the library named by
 * TOLVANE_ORT_TEST_LIBRARY, changed copies of it and small dummy files. The latch lasts as long as
 * the process and has no reset, so a test that expects ort_api() to be null needs a process in
 * which nothing has been bound yet. The model tests steer the lookups through environment
 * variables, which also outlive a test, so they set or clear those first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base_core/sha256.hpp"
#include "onnx_core/ort_api.hpp"
#include "onnx_core/resource_roots.hpp"
#include "onnx_core/runtime_location.hpp"
#include "tolvane_testing/fixtures.hpp"

using namespace onnx_core;
namespace fs = std::filesystem;

namespace {

fs::path copy_library(const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path target = folder / "libonnxruntime.so";
  fs::copy_file(TOLVANE_ORT_TEST_LIBRARY, target, fs::copy_options::overwrite_existing);
  return target;
}

void flip_last_byte(const fs::path& file) {
  auto bytes = tolvane_testing::read_bytes(file);
  // One flipped bit keeps the size, so a refusal has to come from the digest. The file must not be
  // empty, since back() needs a byte.
  bytes.back() ^= 0x01;
  tolvane_testing::write_file(file, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

TEST(RuntimeIdentity, PinnedLibraryIsAcceptedAndAChangedCopyRefused) {
  tolvane_testing::TempDir dir;
  auto good = identify_onnx_runtime(TOLVANE_ORT_TEST_LIBRARY);
  ASSERT_TRUE(good) << good.error().to_string();
  EXPECT_EQ(good->expected_size, 45828512u);

  const fs::path copy = copy_library(dir / "ort");
  flip_last_byte(copy);
  auto bad = identify_onnx_runtime(copy);
  ASSERT_FALSE(bad);
  // Hashed after the change, so the text must show the altered file's own digest beside the pinned
  // one.
  const std::string actual = *base_core::sha256_file_hex(copy);
  EXPECT_EQ(bad.error().to_string(), "model runtime unavailable: exact ONNX Runtime integrity failed at " + copy.string() +
                                         ": expected 45828512 bytes/" + pinned_runtime_sha256() +
                                         ", actual 45828512 bytes/" + actual);
}

TEST(RuntimeIdentity, FileChangedAfterIdentifyIsRefusedAtBindAndLatchStaysEmpty) {
  tolvane_testing::TempDir dir;
  const fs::path copy = copy_library(dir / "ort");
  auto location = identify_onnx_runtime(copy);
  ASSERT_TRUE(location);
  // The location still holds the pinned values; bind notices the change because it measures the
  // file again.
  flip_last_byte(copy);
  auto bound = bind_onnx_runtime(*location);
  ASSERT_FALSE(bound);
  EXPECT_NE(bound.error().message.find("integrity failed"), std::string::npos);
  EXPECT_EQ(ort_api(), nullptr);
  auto good = identify_onnx_runtime(TOLVANE_ORT_TEST_LIBRARY);
  ASSERT_TRUE(good);
  // An empty latch still takes the good library; had the refused copy been recorded, this would
  // fail as a different library.
  EXPECT_TRUE(bind_onnx_runtime(*good));
}

TEST(RuntimeBinding, ALibraryThatFailsToLoadLeavesTheWayOpenForTheGoodOne) {
  tolvane_testing::TempDir dir;
  // Vouched for by its own digest, so it passes the integrity check and fails in the loader.
  const fs::path bad = dir / "libonnxruntime.so.1";
  tolvane_testing::write_file(bad, "not a shared library");
  // Built by hand because identify_onnx_runtime would refuse this file against the pinned digest
  // before the loader saw it.
  const OnnxRuntimeLocation bad_location{bad, *base_core::sha256_file_hex(bad), fs::file_size(bad)};
  auto refused = bind_onnx_runtime(bad_location);
  ASSERT_FALSE(refused);
  // This text comes from load_from_descriptor, which shows that the integrity check was passed.
  // With a library already bound, the refusal would read differently.
  EXPECT_NE(refused.error().message.find("ONNX Runtime failed to load exact library " + bad.string()), std::string::npos)
      << refused.error().message;
  EXPECT_EQ(ort_api(), nullptr);

  auto good = identify_onnx_runtime(TOLVANE_ORT_TEST_LIBRARY);
  ASSERT_TRUE(good);
  auto bound = bind_onnx_runtime(*good);
  ASSERT_TRUE(bound) << bound.error().to_string();
  EXPECT_NE(ort_api(), nullptr);
}

TEST(RuntimeBinding, SameLocationTwiceIsFineAnotherLibraryIsRefused) {
  tolvane_testing::TempDir dir;
  auto location = identify_onnx_runtime(TOLVANE_ORT_TEST_LIBRARY);
  ASSERT_TRUE(location);
  ASSERT_TRUE(bind_onnx_runtime(*location));
  EXPECT_NE(ort_api(), nullptr);
  EXPECT_NE(ort_env(), nullptr);
  EXPECT_TRUE(bind_onnx_runtime(*location));
  // The copy has the pinned bytes and so passes identification; the different path alone makes
  // bind refuse it.
  auto other = identify_onnx_runtime(copy_library(dir / "other"));
  ASSERT_TRUE(other);
  auto refused = bind_onnx_runtime(*other);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "model runtime unavailable: ONNX Runtime is already bound to " +
                                             location->library_path.string() + "; refusing different exact library " +
                                             other->library_path.string());
}

TEST(RuntimeSearch, ExplicitFileWinsFolderIsRefusedCandidatesInOrder) {
  tolvane_testing::TempDir dir;
  fs::create_directories(dir / "a/linux-x64");
  tolvane_testing::write_file(dir / "a/libonnxruntime.so", "x");
  // Both files exist, so the result depends on candidate order alone, and linux-x64 comes first.
  tolvane_testing::write_file(dir / "a/linux-x64/libonnxruntime.so", "x");
  tolvane_testing::write_file(dir / "any-name.bin", "x");

  RuntimeSearch search;
  search.add_folder(dir / "missing");
  search.add_folder(dir / "a");
  // Added twice to show that add_folder keeps one entry; with the missing folder the count is 2.
  search.add_folder(dir / "a");
  EXPECT_EQ(search.folders.size(), 2u);
  EXPECT_EQ(*select_onnxruntime_library(search), dir / "a/linux-x64/libonnxruntime.so");

  search.set_explicit(dir / "any-name.bin");
  EXPECT_EQ(*select_onnxruntime_library(search), dir / "any-name.bin");
  // A folder is no regular file, and the folder search that would still succeed must not step in.
  search.set_explicit(dir.path());
  EXPECT_EQ(select_onnxruntime_library(search).error().to_string(),
            "model runtime unavailable: explicit ONNX Runtime library is not a file: " + dir.path().string());

  RuntimeSearch none;
  EXPECT_EQ(select_onnxruntime_library(none).error().message,
            "ONNX Runtime binary was not found. Searched: no supported platform candidates");
}

TEST(RuntimeSearch, EmptyFileIsRefusedByIntegrity) {
  tolvane_testing::TempDir dir;
  // An empty file is still a regular file, so it gets past that check and fails on size and
  // digest.
  tolvane_testing::write_file(dir / "libonnxruntime.so", "");
  auto e = identify_onnx_runtime(dir / "libonnxruntime.so");
  ASSERT_FALSE(e);
  EXPECT_NE(e.error().message.find("actual 0 bytes/e3b0c442"), std::string::npos) << e.error().message;
}

TEST(ModelSearch, ResourceRootAndVariables) {
  tolvane_testing::TempDir dir;
  fs::create_directories(dir / "res/htdemucs-ft-drums");
  tolvane_testing::write_file(dir / "res/htdemucs-ft-drums/htdemucs_ft_drums.onnx", "m");
  // The link is accepted later because is_regular_file follows it to the model.
  fs::create_symlink(dir / "res/htdemucs-ft-drums/htdemucs_ft_drums.onnx", dir / "link.onnx");
  ::unsetenv("TOLVANE_HTDEMUCS_ORT_MODEL_PATH");
  ::setenv("TOLVANE_RESOURCES", (dir / "res").c_str(), 1);
  // The override is pushed before all other roots, so front() does not depend on the machine.
  EXPECT_EQ(resolve_resource_roots().front(), dir / "res");
  EXPECT_EQ(*resolve_htdemucs_model(), dir / "res/htdemucs-ft-drums/htdemucs_ft_drums.onnx");

  struct Case {
    fs::path value;
    bool found;
  };
  // A set variable is used alone: the folder and the missing file fail even though
  // TOLVANE_RESOURCES still leads to a model.
  const Case cases[] = {{dir / "link.onnx", true}, {dir.path(), false}, {dir / "nope.onnx", false}};
  for (const auto& c : cases) {
    ::setenv("TOLVANE_HTDEMUCS_ORT_MODEL_PATH", c.value.c_str(), 1);
    auto r = resolve_htdemucs_model();
    EXPECT_EQ(r.has_value(), c.found) << c.value;
    if (!c.found) {
      EXPECT_EQ(r.error(), "TOLVANE_HTDEMUCS_ORT_MODEL_PATH does not point to a model file: " + c.value.string());
    }
  }
  // An empty variable names nothing: the roots are searched again.
  ::setenv("TOLVANE_HTDEMUCS_ORT_MODEL_PATH", "", 1);
  EXPECT_TRUE(resolve_htdemucs_model());
  ::setenv("TOLVANE_RESOURCES", "", 1);
  // An empty override must not turn into an empty path, which would search the working directory.
  for (const auto& root : resolve_resource_roots()) EXPECT_FALSE(root.empty());
}

TEST(ModelSearch, RuntimeNearTheModelIsFoundFirstAndRootIsNeverSearched) {
  tolvane_testing::TempDir dir;
  ::unsetenv("ORT_DYLIB_PATH");
  ::unsetenv("TOLVANE_RESOURCES");
  fs::create_directories(dir / "x/models/htdemucs-ft-drums");
  // The climb from this file covers its folder, models and x, then stops, so the parent of x is
  // not listed.
  const fs::path model = dir / "x/models/htdemucs-ft-drums/htdemucs_ft_drums.onnx";
  tolvane_testing::write_file(model, "m");
  // The resource roots are searched too, so this expects none of them to hold a library on the
  // machine.
  auto missing = resolve_onnxruntime(model);
  ASSERT_FALSE(missing);
  // The folders near the model, and neither the roots (this build's own folders among them) nor
  // the file-system root.
  const fs::path x = dir / "x";
  std::string listed;
  // Nine folders are offered over three levels, but models/onnxruntime under x comes up twice, so
  // eight are listed. Together they must stay within the limit of searched_text, which a very long
  // temporary path would exceed.
  for (const char* f : {"models/htdemucs-ft-drums/models/onnxruntime", "models/htdemucs-ft-drums/onnxruntime",
                        "models/htdemucs-ft-drums/third-party/onnxruntime", "models/models/onnxruntime",
                        "models/onnxruntime", "models/third-party/onnxruntime", "onnxruntime", "third-party/onnxruntime"}) {
    listed += (x / f).string() + ", ";
  }
  EXPECT_EQ(missing.error(),
            "model runtime unavailable: ONNX Runtime binary was not found. Searched: " + listed + "the resource folders");
  EXPECT_LT(missing.error().size(), 1024u);
  EXPECT_EQ(missing.error().find(TOLVANE_SOURCE_DIR), std::string::npos);
  // This folder is one of those near the model, so it is found before the resource roots are
  // tried.
  const fs::path lib = copy_library(dir / "x/models/onnxruntime");
  auto found = resolve_onnxruntime(model);
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->library_path, lib);
}
