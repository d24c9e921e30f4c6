#[error("{0} ({0:?})")]
struct Wrapper<T>(T)
where
    T: Clone;
