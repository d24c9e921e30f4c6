use faultline::Error;

#[derive(Error)]
#[error("a union")]
pub union U {
    pub a: u32,
    pub b: f32,
}
