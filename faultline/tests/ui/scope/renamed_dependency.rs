// dependency-name: fl
// As with `fl = { package = "faultline", version = "0.1" }` in Cargo.toml.
use fl::Error;

#[derive(Error, Debug)]
#[error(transparent)]
pub struct ReadError {
    cause: std::io::Error,
    path: String,
}
