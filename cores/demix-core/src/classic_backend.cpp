/*
 * Checks a separation request and routes it to one of two paths. The four-stem package goes to
 * separate_four_stem, while a specialist model is described in a SpecialistRequest and handed to
 * sunder_ort_separate. The stereo and 44100 Hz checks come first because both paths depend on
 * them.
 */
#include "demix_core/classic_backend.hpp"

#include "demix_core/pinned_digests.hpp"
#include "demix_core/specialist_run.hpp"
#include "four_stem_path.hpp"

namespace demix_core {

base_core::expected<SeparationOutput, DemixError> classic_backend_separate(const SeparationRequest& request,
                                                                          const pcm_core::AudioBuffer& input,
                                                                          const SeparationOptions& options) {
  if (options.is_cancelled()) return base_core::unexpected(DemixError::cancelled());
  if (options.stem_mode != StemMode::FourStem) {
    return base_core::unexpected(
        DemixError::with_text(DemixError::Kind::InvalidInput, "specialist backend requires FourStem mode"));
  }
  if (input.sample_rate != 44100) return base_core::unexpected(DemixError::unsupported_sample_rate(input.sample_rate));
  // Two channels are not enough: a buffer whose layout is marked mono is refused as well.
  if (input.channel_count() != 2 || input.layout.kind() == pcm_core::ChannelLayout::Kind::Mono) {
    return base_core::unexpected(
        DemixError::with_text(DemixError::Kind::UnsupportedChannelLayout, "HTDemucs requires stereo input"));
  }
  // Branches off before the model path check, because this path can prepare a model without a
  // local file.
  if (request.model == SeparationModel::FourStemPackage) return separate_four_stem(request, input, options);

  const bool drums = request.model == SeparationModel::DrumsSpecialist;
  const std::string id = drums ? "htdemucs-ft-drums" : "htdemucs-ft-bass";
  if (!request.model_path) {
    return base_core::unexpected(
        DemixError::with_text(DemixError::Kind::ModelNotFound, id + " requires an explicit local ONNX model"));
  }
  SpecialistRequest spec;
  // The row is an index into declared_stems below, so drums is 0 and bass is 1. Changing the order
  // of that list means changing these numbers too.
  spec.target_row = drums ? 0 : 1;
  spec.model_id = id;
  spec.expected_sha256 = pinned_model_digest(request.model);
  spec.declared_stems = {"drums", "bass", "other", "vocals"};
  spec.window = kHtdemucsWindow;
  spec.hop = kHtdemucsHop;
  spec.model_name = drums ? "htdemucs_ft_drums" : "htdemucs_ft_bass";
  spec.model_path = *request.model_path;
  spec.runtime = request.runtime;
  return sunder_ort_separate(spec, input, options);
}

}  // namespace demix_core
