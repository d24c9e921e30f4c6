// Two `#[from]` fields of one type make two conflicting `From` impls.
use faultline::Error;

#[derive(Error, Debug)]
pub enum SyncError {
    #[error("read failed")]
    Read(#[from] std::io::Error),
    #[error("write failed")]
    Write(#[from] std::io::Error),
}
