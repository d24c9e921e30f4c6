#[error("value: {0}")]
pub struct Value<T>(T);

pub struct NoDisplay;
