#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for Paths {}
#[allow(unused_qualifications)]
#[automatically_derived]
impl ::core::fmt::Display for Paths {
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        use ::faultline::__private21::AsDisplay as _;
        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
        match self {
            Paths::Read { path } => match (path.as_display(),) {
                (__display_path,) => ::core::write!(__formatter, "read {__display_path}")
            },
            Paths::Write { path, code } => match (path.as_display(), code,) {
                (__display_path, __field_code,) => ::core::write!(__formatter, "write {__display_path} ({__field_code:?})")
            },
            Paths::Plain {} => __formatter.write_str("plain"),
        }
    }
}

