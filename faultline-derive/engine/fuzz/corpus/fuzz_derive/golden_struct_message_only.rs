#[error("disconnected")]
pub struct Disconnected;
