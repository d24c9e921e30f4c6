#[error("mixed")]
struct Mixed<T: Clone = u8, 'a, const N: usize = 3>
where
    T: Send,
{
    #[source]
    inner: T,
    bytes: &'a [u8; N],
}
