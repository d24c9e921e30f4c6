#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for Manual {
    fn source(&self) -> ::core::option::Option<&(dyn ::faultline::__private21::Error + 'static)> {
        use ::faultline::__private21::AsDynError as _;
        ::core::option::Option::Some(self.source.as_dyn_error())
    }
}
#[allow(deprecated, unused_qualifications,)]
#[automatically_derived]
impl ::core::convert::From<std::io::Error> for Manual {
    #[allow(clippy::redundant_field_names)]
    fn from(source: std::io::Error) -> Self {
        Manual { source: source, }
    }
}

