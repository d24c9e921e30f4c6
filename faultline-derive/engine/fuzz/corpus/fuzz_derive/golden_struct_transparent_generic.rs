#[error(transparent)]
struct W<T>(T);
