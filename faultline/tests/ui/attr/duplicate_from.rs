use faultline::Error;

#[derive(Error, Debug)]
pub enum ConfigError {
    #[error("cannot read the configuration")]
    Read(
        #[from]
        #[from]
        std::io::Error,
    ),
}

pub fn describe(e: &ConfigError) -> String {
    e.to_string()
}
